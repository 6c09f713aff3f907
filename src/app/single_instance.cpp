#include "app/single_instance.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/ipc_decoder.hpp"
#include "util/console.hpp"
#include "util/error.hpp"
#include "util/unique_fd.hpp"

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kBacklog = 5;
// Out of descriptors or memory on accept: the pending connection stays queued,
// so wait a little instead of spinning on it.
constexpr milliseconds kAcceptBackoff{100};

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

int ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// poll() on `fds` until one is ready or `timeout` passes, riding out EINTR.
// Returns poll's result: > 0 ready, 0 timed out, < 0 failed (errno set).
int poll_for(pollfd* fds, nfds_t count, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const int n = ::poll(fds, count, ms_until(deadline));
    if (n >= 0 || errno != EINTR) return n;
  }
}

// True when stop() signals `wake_fd` within `timeout`.
bool woken_within(int wake_fd, milliseconds timeout) {
  pollfd p{wake_fd, POLLIN, 0};
  return poll_for(&p, 1, timeout) != 0;
}

// Waits until `fd` is writable, for the sender's time-out.
void wait_writable(int fd, milliseconds timeout, const std::string& what) {
  pollfd p{fd, POLLOUT, 0};
  const int n = poll_for(&p, 1, timeout);
  if (n < 0) throw_errno(what, errno);
  if (n == 0) throw Error(what + ": timed out");
}

// accept() failures that concern one connection, not the listening socket.
// Linux also passes pending network errors of the new connection to accept.
bool connection_error(int err) {
  switch (err) {
    case EINTR: case ECONNABORTED: case EPROTO: case EPERM:
    case ENETDOWN: case ENOPROTOOPT: case EHOSTDOWN: case ENONET:
    case EHOSTUNREACH: case EOPNOTSUPP: case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

bool resource_shortage(int err) {
  return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}

[[noreturn]] void end_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace

SingleInstanceManager::SingleInstanceManager(MessageCallback callback)
    : SingleInstanceManager(std::move(callback), Options{}) {}

SingleInstanceManager::SingleInstanceManager(MessageCallback callback, Options options)
    : callback_(std::move(callback)), options_(std::move(options)) {
  if (options_.port < 0 || options_.port > 65535) {
    throw Error("Invalid single-instance port " + std::to_string(options_.port));
  }
}

SingleInstanceManager::~SingleInstanceManager() { stop(); }

bool SingleInstanceManager::initialize() {
  if (take_port() == Role::Primary) return true;
  try {
    forward_activation();
  } catch (const std::exception& e) {
    console_line(std::string("Could not forward to primary instance: ") + e.what());
  }
  if (options_.exit_process) {
    options_.exit_process(0);
  } else {
    end_process(0);
  }
  return false;
}

SingleInstanceManager::Role SingleInstanceManager::take_port() {
  if (running.load()) return Role::Primary;

  // Non-blocking, so accept() after poll() can never hang on a connection that
  // went away in between.
  UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!sock) return Role::Secondary;
  // Lets a new primary bind while connections of the previous one linger in
  // TIME_WAIT. Linux still refuses the bind while a socket listens on the port,
  // which is what makes the port a guard.
  const int on = 1;
  if (::setsockopt(sock.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    return Role::Secondary;
  }
  sockaddr_in addr = loopback(options_.port);
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(sock.get(), kBacklog) != 0) {
    return Role::Secondary;
  }

  // The port is ours from here on; what fails now is a failure of this
  // process, not a sign of another instance.
  socklen_t len = sizeof addr;
  if (::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw_errno("Could not read the single-instance address", errno);
  }
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) throw_errno("Could not create the single-instance wake-up", errno);

  bound_port_ = ntohs(addr.sin_port);
  server_sock = sock.release();
  wake_fd_ = wake.release();
  running.store(true);
  try {
    listener_thread = std::thread([this] { _listen_loop(); });
  } catch (...) {
    running.store(false);
    stop();
    throw;
  }
  return Role::Primary;
}

void SingleInstanceManager::forward_activation() const {
  const std::string where = "127.0.0.1:" + std::to_string(port());
  UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!sock) throw_errno("socket", errno);

  // Non-blocking connect and send, each bounded by poll, so that a primary that
  // is stuck, or a foreign program on the port, cannot hold a second start.
  const std::string connect_what = "connect to " + where;
  const sockaddr_in addr = loopback(port());
  if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) throw_errno(connect_what, errno);
    wait_writable(sock.get(), options_.forward_timeout, connect_what);
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) throw_errno(connect_what, err);
  }

  const std::string send_what = "send to " + where;
  std::string_view rest = IPC_ACTIVATE;
  while (!rest.empty()) {
    // MSG_NOSIGNAL: a primary that resets us must not kill us with SIGPIPE.
    const ssize_t n = ::send(sock.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait_writable(sock.get(), options_.forward_timeout, send_what);
    } else if (errno != EINTR) {
      throw_errno(send_what, errno);
    }
  }
  // close() hands the bytes to the kernel, which delivers them after we exit.
}

int SingleInstanceManager::port() const { return running.load() ? bound_port_ : options_.port; }

void SingleInstanceManager::stop() noexcept {
  running.store(false);
  if (listener_thread.joinable()) {
    const std::uint64_t one = 1;
    // Cannot fail short of a full counter, which one write never reaches.
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    listener_thread.join();
  }
  if (server_sock >= 0) ::close(server_sock);
  if (wake_fd_ >= 0) ::close(wake_fd_);
  server_sock = -1;
  wake_fd_ = -1;
}

// One connection failing (reset, read error, silence, a callback that throws)
// closes that connection only; the loop ends when stop() wakes it or when the
// listening socket itself fails, silently in both cases.
void SingleInstanceManager::_listen_loop() {
  while (running.load()) {
    pollfd fds[2] = {{server_sock, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;

    const int conn = ::accept4(server_sock, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) {
      const int err = errno;
      if (connection_error(err)) continue;
      // Nothing to accept after all: the connection went before we took it.
      // Unless the socket reports an error, in which case it is done for.
      if ((err == EAGAIN || err == EWOULDBLOCK) && (fds[0].revents & POLLIN) != 0) continue;
      if (resource_shortage(err)) {
        if (woken_within(wake_fd_, kAcceptBackoff)) return;
        continue;
      }
      return;
    }
    handle_connection(conn);
  }
}

void SingleInstanceManager::handle_connection(int conn) {
  UniqueFd sock(conn);
  // The bytes of one message come at once; wait for them a bounded time, and
  // give way at once to stop().
  pollfd fds[2] = {{sock.get(), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  if (poll_for(fds, 2, options_.read_timeout) <= 0 || fds[1].revents != 0) return;

  char buf[IPC_MAX_MESSAGE];
  ssize_t n;
  do {
    n = ::recv(sock.get(), buf, sizeof buf, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  sock.reset();
  if (n <= 0) return;

  const std::string message = decode_ipc_message(std::string_view(buf, static_cast<std::size_t>(n)));
  if (message.empty() || !callback_) return;
  try {
    callback_(message);
  } catch (...) {
    // The callback's failure is its own; the next start must still get through.
  }
}

}  // namespace orv
