#pragma once
// Pieces the LED benchmarks share: a loopback listener, one whose connects
// never complete, a display on its own thread that serves each connection
// with a callback, a fast HTTP display, and the line that prints one figure
// against its target.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

inline bool report(const char* what, double value, const char* unit, bool ok, const char* target) {
  std::printf("  %-52s %9.2f %-5s %s (target %s)\n", what, value, unit, ok ? "ok" : "MISSED", target);
  return ok;
}

inline int listen_loopback(int* port, int backlog = 16) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, backlog) != 0) {
    std::perror("listen");
    std::exit(2);
  }
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

inline int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::perror("connect");
    std::exit(2);
  }
  return fd;
}

// A listener that accepts nothing and whose queue is full: connects to it
// never complete.
class StalledListener {
 public:
  StalledListener() : listen_fd_(listen_loopback(&port_, 0)), filler_(connect_loopback(port_)) {}
  StalledListener(const StalledListener&) = delete;
  StalledListener& operator=(const StalledListener&) = delete;
  ~StalledListener() {
    ::close(filler_);
    ::close(listen_fd_);
  }
  int port() const { return port_; }

 private:
  int port_ = 0;
  int listen_fd_;
  int filler_;
};

// A display on its own thread: accepts every connection and serves it with
// `on_data` (nullptr: never reads, never answers, holds the connection). Its
// connections send at once (TCP_NODELAY) unless `nodelay` is false.
class LoopbackDisplay {
 public:
  using Serve = std::function<void(int fd, std::string& buffer)>;
  explicit LoopbackDisplay(Serve on_data, bool nodelay = true)
      : on_data_(std::move(on_data)), nodelay_(nodelay), listen_fd_(listen_loopback(&port_, 64)) {
    if (::pipe2(stop_, O_CLOEXEC) != 0) std::exit(2);
    thread_ = std::thread([this] { run(); });
  }
  ~LoopbackDisplay() {
    [[maybe_unused]] auto n = ::write(stop_[1], "x", 1);
    thread_.join();
    ::close(listen_fd_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  int port() const { return port_; }
  long accepted() const { return accepted_; }

 private:
  struct Conn {
    int fd;
    std::string buf;
  };
  void run() {
    std::vector<Conn> conns;
    for (;;) {
      std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
      for (auto& c : conns) fds.push_back({c.fd, static_cast<short>(on_data_ ? POLLIN : 0), 0});
      ::poll(fds.data(), fds.size(), -1);
      if (fds[0].revents) break;
      if (fds[1].revents) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          int one = 1;
          if (nodelay_) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          conns.push_back({fd, {}});
          ++accepted_;
        }
      }
      for (size_t i = 0; i < conns.size(); ++i) {
        if (!fds[i + 2].revents) continue;
        char buf[65536];
        ssize_t n = ::read(conns[i].fd, buf, sizeof buf);
        if (n <= 0) {
          ::close(conns[i].fd);
          conns[i].fd = -1;
          continue;
        }
        conns[i].buf.append(buf, static_cast<size_t>(n));
        on_data_(conns[i].fd, conns[i].buf);
      }
      std::erase_if(conns, [](const Conn& c) { return c.fd < 0; });
    }
    for (auto& c : conns) ::close(c.fd);
  }

  Serve on_data_;
  bool nodelay_;
  int port_ = 0;
  int listen_fd_;
  int stop_[2] = {-1, -1};
  std::atomic<long> accepted_{0};
  std::thread thread_;
};

// Answers every whole POST at once, on a connection that stays open for more
// for as long as the client keeps it; counts them. The reply goes out in one
// write, or the way Python's http.server sends it: the headers, then the body,
// in two writes with Nagle's algorithm on.
struct FastHttpDisplay {
  enum class Writes { one, two };
  explicit FastHttpDisplay(Writes writes = Writes::one)
      : display([this, writes](int fd, std::string& b) { serve(fd, b, writes); }, writes == Writes::one) {}

  std::atomic<long> requests{0};
  LoopbackDisplay display;

 private:
  void serve(int fd, std::string& b, Writes writes) {
    static const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n";
    static const std::string kBody = "ok";
    static const std::string kWhole = kHead + kBody;
    for (;;) {
      auto end = b.find("\r\n\r\n");
      if (end == std::string::npos) return;
      size_t body = 0;
      auto cl = b.find("Content-Length: ");
      if (cl != std::string::npos && cl < end) body = std::stoul(b.substr(cl + 16));
      if (b.size() < end + 4 + body) return;
      b.erase(0, end + 4 + body);
      ++requests;
      if (writes == Writes::one) {
        [[maybe_unused]] auto w = ::send(fd, kWhole.data(), kWhole.size(), MSG_NOSIGNAL);
      } else {
        [[maybe_unused]] auto h = ::send(fd, kHead.data(), kHead.size(), MSG_NOSIGNAL);
        [[maybe_unused]] auto w = ::send(fd, kBody.data(), kBody.size(), MSG_NOSIGNAL);
      }
    }
  }
};

}  // namespace bench
