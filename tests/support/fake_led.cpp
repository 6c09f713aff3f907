/*
 * Plays LED displays over real sockets and a pseudo-terminal, so that a client meets genuine
 * connects, stalls and hangups. The HTTP display runs a library server on its own thread and
 * records requests under a mutex. The TCP display has an accept thread that holds each connection
 * or hands it to a worker, which files the bytes it read when it finishes. A byte written to a
 * stop pipe wakes those threads, and the destructors join threads before closing the descriptors
 * they share.
 */
#include "support/fake_led.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace orv::test {

using namespace std::chrono_literals;

namespace {

// A listening TCP socket on host:port (port 0: any free one).
int listen_on(const std::string& host, int port, int backlog, int* bound_port) {
  sockaddr_storage ss{};
  socklen_t len;
  int family;
  if (host.find(':') != std::string::npos) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &a->sin_addr);
    len = sizeof *a;
  }
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  // Lets a fixed port be bound again while connections of an earlier listener linger in TIME_WAIT.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(fd, backlog) != 0) {
    // Saved first, because close() may overwrite errno before the message is built.
    int err = errno;
    ::close(fd);
    throw std::runtime_error("listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(err));
  }
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  *bound_port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  return fd;
}

// Length of a whole HTTP request at the start of buf, or 0 while incomplete.
size_t http_request_length(const std::string& buf) {
  // For "POST / HTTP/1.1", "Content-Length: 5" and the body "hello", the blank line is found at
  // 34, so the total is 34 + 4 + 5 = 43; with only 42 bytes in buf the result is still 0.
  auto end = buf.find("\r\n\r\n");
  if (end == std::string::npos) return 0;
  std::string head = buf.substr(0, end);
  // Header names are case-insensitive, so the search below runs on a lowercased copy.
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t body = 0;
  auto cl = head.find("\r\ncontent-length:");
  // 17 is the length of "\r\ncontent-length:"; stoul skips the space after it and stops at the
  // line's end.
  if (cl != std::string::npos) body = std::stoul(head.substr(cl + 17));
  size_t total = end + 4 + body;
  return buf.size() >= total ? total : 0;
}

}  // namespace

int open_fd_count() {
  int n = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') ++n;
  }
  ::closedir(dir);
  return n - 1;  // the directory's own descriptor
}

// The kernel picks a free port, and closing the listener at once leaves its number with nobody
// listening.
int refused_port() {
  int port = 0;
  ::close(listen_on("127.0.0.1", 0, 1, &port));
  return port;
}

// Probes with a real bind: listen_on throws when the machine has no IPv6 or no ::1.
bool ipv6_loopback_available() {
  try {
    int port = 0;
    ::close(listen_on("::1", 0, 1, &port));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---------------------------------------------------------------- HTTP display

FakeHttpDisplay::FakeHttpDisplay(int status, std::chrono::milliseconds delay, const std::string& host)
    : server_(std::make_unique<httplib::Server>()) {
  server_->set_tcp_nodelay(true);
  // In seconds: an idle kept-alive connection soon lets go of its server worker.
  server_->set_keep_alive_timeout(1);
  server_->Post("/display", [this, status, delay](const httplib::Request& req, httplib::Response& res) {
    {
      // The lock's scope ends before the sleep, so a long delay does not block count() or other
      // handlers. Recording comes before the reply, so wait_for can succeed while the client still
      // waits for its answer.
      std::lock_guard lock(mutex_);
      requests_.push_back({req.path, req.get_header_value("Content-Type"), req.body});
    }
    if (delay > 0ms) std::this_thread::sleep_for(delay);
    res.status = status;
    res.set_content("ok", "text/plain");
  });
  port_ = server_->bind_to_any_port(host);
  if (port_ <= 0) throw std::runtime_error("FakeHttpDisplay: cannot bind " + host);
  // The port was bound above, so port_ is already known here; this call then blocks the thread
  // until stop().
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  if (!wait_until([this] { return server_->is_running(); }, 5000ms)) {
    throw std::runtime_error("FakeHttpDisplay: server did not start");
  }
}

FakeHttpDisplay::~FakeHttpDisplay() {
  // Makes listen_after_bind return so that the join can finish; the handler uses members, so the
  // thread must end before they are destroyed.
  server_->stop();
  thread_.join();
}

std::vector<FakeHttpDisplay::Request> FakeHttpDisplay::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t FakeHttpDisplay::count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool FakeHttpDisplay::wait_for(size_t n, std::chrono::milliseconds timeout) const {
  return wait_until([&] { return count() >= n; }, timeout);
}

// ----------------------------------------------------------------- TCP display

FakeTcpDisplay::FakeTcpDisplay(Mode mode, std::string reply, const std::string& host, int port)
    : mode_(mode), reply_(std::move(reply)) {
  listen_fd_ = listen_on(host, port, 16, &port_);
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  accept_thread_ = std::thread([this] {
    for (;;) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno == EINTR) continue;
      // Checked before accepting, so a connection that arrives during shutdown is not taken on.
      if (fds[1].revents) return;
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted_;
      std::lock_guard lock(mutex_);
      if (mode_ == Mode::silent) {
        // No worker is started: the descriptor just stays open until the destructor closes it.
        held_.push_back(fd);
      } else {
        workers_.emplace_back([this, fd] { serve(fd); });
      }
    }
  });
}

// Runs on a worker thread, one per connection, and owns fd. It ends when the peer closes, a read
// fails, the stop pipe wakes it or, in http_once mode, after one whole request.
void FakeTcpDisplay::serve(int fd) {
  std::string got;
  size_t answered = 0;  // bytes of `got` whose requests have had their reply
  char buf[4096];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno == EINTR) continue;
    if (fds[1].revents) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    if (mode_ == Mode::http_once && http_request_length(got) > 0) {
      if (!reply_.empty()) {
        // With MSG_NOSIGNAL a peer that has already closed causes an error return rather than a
        // SIGPIPE that would end the test process.
        [[maybe_unused]] auto w = ::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      }
      break;
    }
    if (mode_ == Mode::http_keep_alive) {
      // One read may bring several requests. With two of 43 and 50 bytes, answered goes from 0 to
      // 43 to 93, then the empty rest yields 0 and the loop ends; a partial request stays for the
      // next read.
      while (size_t len = http_request_length(got.substr(answered))) {
        answered += len;
        [[maybe_unused]] auto w = ::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      }
    }
  }
  ::close(fd);
  // Recorded only after the close, so a connection listed by connections() is already closed on
  // this side.
  std::lock_guard lock(mutex_);
  finished_.push_back(std::move(got));
}

FakeTcpDisplay::~FakeTcpDisplay() {
  // Nobody reads this byte, so the pipe stays readable and wakes the accept thread and every
  // worker alike.
  [[maybe_unused]] auto n = ::write(stop_pipe_[1], "x", 1);
  // Joined first because this thread alone adds to workers_ and held_; afterwards both lists are
  // final and can be walked without the lock.
  accept_thread_.join();
  for (auto& t : workers_) t.join();
  for (int fd : held_) ::close(fd);
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::vector<std::string> FakeTcpDisplay::connections() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

bool FakeTcpDisplay::wait_for_connections(size_t n, std::chrono::milliseconds timeout) const {
  return wait_until([&] { return connections().size() >= n; }, timeout);
}

// ------------------------------------------------------------ stalled listener

StalledListener::StalledListener() {
  listen_fd_ = listen_on("127.0.0.1", 0, 0, &port_);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Connect until one does not complete: from then on the queue is full.
  for (int i = 0; i < 8; ++i) {
    // Non-blocking, so connect() returns at once and the poll below decides whether the handshake
    // completes. The descriptors are kept, since open connections are what fill the queue.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    fillers_.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) continue;
    pollfd p{fd, POLLOUT, 0};
    // No result within 200 ms means that this connect is stuck, which is the state wanted.
    if (::poll(&p, 1, 200) == 0) return;
  }
  throw std::runtime_error("StalledListener: the accept queue never filled");
}

StalledListener::~StalledListener() {
  for (int fd : fillers_) ::close(fd);
  ::close(listen_fd_);
}

// ------------------------------------------------------------------------ pty

Pty::Pty() {
  char name[256];
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  name_ = name;
}

Pty::~Pty() {
  // Does nothing if a test has already closed the master, as close_master() leaves -1 behind.
  close_master();
  if (slave_ >= 0) ::close(slave_);
}

std::string Pty::read(size_t n, std::chrono::milliseconds timeout) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[4096];
  while (out.size() < n) {
    // Recomputed from a fixed deadline, so bytes that trickle in cannot extend the timeout.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    // Takes no more than is still wanted; bytes beyond n stay in the pty for the next call.
    ssize_t got = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
    if (got <= 0) break;
    out.append(buf, static_cast<size_t>(got));
  }
  return out;
}

std::string Pty::read_all(std::chrono::milliseconds quiet) {
  std::string out;
  char buf[4096];
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    // The quiet period starts anew after each chunk, so this limits the gap between chunks and not
    // the total time.
    if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) return out;
    ssize_t got = ::read(master_, buf, sizeof buf);
    if (got <= 0) return out;
    out.append(buf, static_cast<size_t>(got));
  }
}

void Pty::close_master() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

}  // namespace orv::test
