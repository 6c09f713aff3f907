#pragma once
// The single-instance guard. The first start takes a fixed TCP port on the
// loopback address and listens on it; a later start finds the port taken,
// asks the running one to come forward ("ACTIVATE_WINDOW") and ends with exit
// status 0 before it has created any window.
//
// Threads: take_port(), initialize(), stop() and the destructor belong to the
// owner's thread. The listener is a std::thread owned by the guard and joined
// only when the owner asks (stop() or the destructor); a wake-up wakes it at
// once, even in the middle of a connection. It never holds the process open:
// returning from main or exit() does not wait for it, it blocks only in waits
// on its own sockets, and it uses nothing but the guard and the callback. So
// the owner may destroy the guard before the UI goes away, or leave it alive
// to the end; either is clean under ASan and LSan.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "util/socket.hpp"

namespace orv {

constexpr int IPC_PORT = 49360;

class SingleInstanceManager {
 public:
  // Called on the listener thread with each non-empty decoded message. It must
  // not touch the UI itself; it posts to the UI thread. An exception from it is
  // swallowed and the listener goes on.
  using MessageCallback = std::function<void(const std::string&)>;

  struct Options {
    int port = IPC_PORT;  // 0: any free port (see port()); the host is always 127.0.0.1
    // Ends a second start. The default flushes stdout and stderr and calls
    // std::_Exit: no atexit handlers or static destructors run, so nothing
    // races with threads that libraries may already have started.
    std::function<void(int status)> exit_process;
    std::chrono::milliseconds forward_timeout{3000};  // connect and send, each
    // How long the listener waits for the bytes of one connection before it
    // closes it. Connections are read side by side, each against its own
    // deadline, so a client that connects and never sends delays no other.
    std::chrono::milliseconds read_timeout{2000};
    // The most connections that wait for their bytes at one time. One more
    // closes the one that has waited longest, so a flood of silent clients
    // holds a bounded number of descriptors and a fresh start still gets in.
    std::size_t max_waiting_clients = 64;
  };

  enum class Role { Primary, Secondary };

  // Stores the callback (may be empty); takes nothing yet. Throws orv::Error
  // for a port outside 0-65535.
  explicit SingleInstanceManager(MessageCallback callback);
  SingleInstanceManager(MessageCallback callback, Options options);
  // Stops and joins the listener (see stop()). Never throws.
  ~SingleInstanceManager();
  SingleInstanceManager(const SingleInstanceManager&) = delete;
  SingleInstanceManager& operator=(const SingleInstanceManager&) = delete;

  // The whole guard: take_port(); a primary returns true. A second start
  // forwards the activation, writes "Could not forward to primary instance: {e}"
  // if that fails, and ends the process with status 0; it returns false only
  // when an injected exit_process returns.
  bool initialize();

  // Binds 127.0.0.1:port so that no other socket can bind it while we listen
  // (Linux: SO_REUSEADDR, which still fails while another socket listens
  // there; Windows: SO_EXCLUSIVEADDRUSE) and listens with a backlog of 5. On
  // success
  // the listener thread starts and the result is Primary; any failure, from
  // socket() to listen(), means Secondary. Again on a primary: Primary.
  // Once the port is bound, a failure to start the listener is this process's
  // own and throws (orv::Error, std::system_error) instead.
  Role take_port();

  // Connects to 127.0.0.1:port and sends the 15 bytes "ACTIVATE_WINDOW", no
  // terminator, then closes. Throws orv::Error ("connect to 127.0.0.1:49360:
  // Connection refused", "...: timed out") when a step fails.
  void forward_activation() const;

  // The port bound by a primary (useful with Options::port 0), else the
  // configured one.
  int port() const;
  // This guard holds the port. Stays true if the listener ends on a failure of
  // the listening socket, which stays open, as it does until stop().
  bool listening() const { return running_.load(); }

  // Wakes the listener, joins it and closes the listening socket. Waits for a
  // callback in progress, so it must not be called from the callback. The
  // owner calls it (or destroys the guard) before the UI the callback posts to
  // goes away. Idempotent.
  void stop() noexcept;

 private:
  struct Waiting;  // the listener's connections that have not sent yet
  void listen_loop();
  // Accepts what the listening socket has queued; false when it has failed.
  bool accept_pending(Waiting& waiting, bool readable);
  // Decodes what one connection sent and hands a non-empty message to the
  // callback, whose exceptions stop here.
  void deliver(std::string_view bytes);

  MessageCallback callback_;
  Options options_;
  int bound_port_ = 0;
  sock::Socket server_sock_;            // the listening socket, once the port is ours
  std::unique_ptr<sock::Wakeup> wake_;  // stop() raises it to end the listener
  std::thread listener_thread_;
  std::atomic<bool> running_{false};
};

}  // namespace orv
