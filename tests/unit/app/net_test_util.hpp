#pragma once
// Real loopback sockets for the guard's tests: peers that hold a port, clients
// that misbehave, and a callback that records what the listener delivers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/single_instance.hpp"
#include "util/unique_fd.hpp"

namespace orv::test {

using namespace std::chrono_literals;

inline sockaddr_in loopback_addr(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

inline int local_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) throw std::runtime_error("getsockname");
  return ntohs(a.sin_port);
}

// A socket bound to 127.0.0.1:port (0: a free one), without SO_REUSEADDR; it
// listens when backlog >= 0. Such a socket is what a foreign program holding
// the port looks like.
inline UniqueFd bound_socket(int port, int backlog) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a = loopback_addr(port);
  if (fd.get() < 0 || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      (backlog >= 0 && ::listen(fd.get(), backlog) != 0)) {
    throw std::runtime_error("cannot hold port " + std::to_string(port));
  }
  return fd;
}

// A blocking client connected to 127.0.0.1:port.
inline UniqueFd connect_to(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a = loopback_addr(port);
  if (fd.get() < 0 || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
  return fd;
}

inline void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Closes with SO_LINGER 0, so the peer gets a reset instead of an end of stream.
inline void reset_close(UniqueFd& fd) {
  const linger hard{1, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  fd.reset();
}

// Everything the peer sends until it closes; throws if it stays open past the
// time-out or the connection fails.
inline std::string read_to_eof(int fd, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string data;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      throw std::runtime_error("peer did not close in time");
    }
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0) throw std::runtime_error("recv failed");
    if (n == 0) return data;
    data.append(buf, static_cast<std::size_t>(n));
  }
}

// The guard's callback for tests: records each message and the thread it came
// on, and can be told to throw once.
class MessageSink {
 public:
  SingleInstanceManager::MessageCallback callback() {
    return [this](const std::string& m) { receive(m); };
  }
  void throw_on_next() {
    std::lock_guard lock(mutex_);
    throw_next_ = true;
  }
  // Waits until at least `count` messages have come or the time-out passes.
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout = 6s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  void receive(const std::string& m) {
    std::lock_guard lock(mutex_);
    messages_.push_back(m);
    threads_.push_back(std::this_thread::get_id());
    changed_.notify_all();
    if (std::exchange(throw_next_, false)) throw std::runtime_error("callback failed");
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> messages_;
  std::vector<std::thread::id> threads_;
  bool throw_next_ = false;
};

}  // namespace orv::test
