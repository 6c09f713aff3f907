#pragma once
// Fake LED displays for tests and measurements: real sockets and ptys on this
// machine. Every server binds an ephemeral port on a loopback address and runs
// on a thread of its own until it goes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/wait.hpp"

namespace httplib {
class Server;
}

namespace orv::test {

// Descriptors open in this process (entries of /proc/self/fd).
int open_fd_count();

// A TCP port on 127.0.0.1 with nothing listening: connects are refused.
int refused_port();

// True when this machine can bind ::1.
bool ipv6_loopback_available();

// A display with an HTTP server (cpp-httplib): records each POST /display and
// answers with `status` after `delay`.
class FakeHttpDisplay {
 public:
  struct Request {
    std::string path;
    std::string content_type;
    std::string body;
  };
  explicit FakeHttpDisplay(int status = 200, std::chrono::milliseconds delay = {},
                           const std::string& host = "127.0.0.1");
  ~FakeHttpDisplay();
  int port() const { return port_; }
  std::vector<Request> requests() const;
  size_t count() const;
  // Waits until at least n requests have arrived.
  bool wait_for(size_t n, std::chrono::milliseconds timeout) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

// A plain TCP display. Each accepted connection is served by the mode:
//   record:    read until the peer closes (the raw-line display).
//   http_once: read until a whole HTTP request (headers and Content-Length
//              body) has arrived, send `reply` (empty: none) and close;
//              anything else is read until the peer closes.
//   http_keep_alive: answer every whole HTTP request with `reply` and read on
//              for more until the peer closes (a display that would keep a
//              connection open for as long as the client likes).
//   silent:    accept and hold the connection, never read, never answer.
// Every finished connection's bytes are kept.
class FakeTcpDisplay {
 public:
  enum class Mode { record, http_once, http_keep_alive, silent };
  explicit FakeTcpDisplay(Mode mode, std::string reply = "", const std::string& host = "127.0.0.1", int port = 0);
  ~FakeTcpDisplay();
  int port() const { return port_; }
  int accepted() const { return accepted_; }
  // The bytes of each finished connection, in order of finishing.
  std::vector<std::string> connections() const;
  bool wait_for_connections(size_t n, std::chrono::milliseconds timeout) const;

 private:
  void serve(int fd);
  int listen_fd_ = -1;
  int port_ = 0;
  Mode mode_;
  std::string reply_;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<int> accepted_{0};
  std::thread accept_thread_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> held_;  // silent mode: connections kept open
  std::vector<std::string> finished_;
};

// A listening socket on 127.0.0.1 whose accept queue is full (listen(0) and a
// connection that is never accepted): a further connect never completes.
class StalledListener {
 public:
  StalledListener();
  ~StalledListener();
  int port() const { return port_; }

 private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// A pseudo-terminal: the slave is the "serial port" the link opens, the master
// is the display's end. A master nobody reads fills and blocks the writer.
class Pty {
 public:
  Pty();  // throws std::runtime_error
  ~Pty();
  const std::string& device() const { return name_; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  // Reads from the master until `n` bytes have arrived or `timeout` passes.
  std::string read(size_t n, std::chrono::milliseconds timeout);
  // Reads what arrives until nothing more comes for `quiet`.
  std::string read_all(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
  // The display goes away (the USB adapter is unplugged).
  void close_master();

 private:
  int master_ = -1;
  int slave_ = -1;  // held so the pty stays configured between opens
  std::string name_;
};

}  // namespace orv::test
