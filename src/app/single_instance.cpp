#include "app/single_instance.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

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
// Connections taken in one turn of the listener before it looks at the others
// (and at stop()) again.
constexpr int kAcceptsPerRound = 32;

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

// poll()'s time-out for `deadline`, rounded up so that a wake-up never comes
// before it (and never spins on a time-out of 0).
int ms_until_ceil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// One read from a connection, at most IPC_MAX_MESSAGE bytes: nullopt while
// nothing has arrived yet; otherwise what it sent, empty at its end or on an
// error (a reset).
std::optional<std::string> read_once(int fd) {
  char buf[IPC_MAX_MESSAGE];
  ssize_t n;
  do {
    n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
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
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH: return true;
    default: return false;
  }
}

bool resource_shortage(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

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
  if (running_.load()) return Role::Primary;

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
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(sock.get(), kBacklog) != 0) {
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
  server_sock_ = std::move(sock);
  wake_fd_ = std::move(wake);
  running_.store(true);
  try {
    listener_thread_ = std::thread([this] { listen_loop(); });
  } catch (...) {
    running_.store(false);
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

int SingleInstanceManager::port() const { return running_.load() ? bound_port_ : options_.port; }

void SingleInstanceManager::stop() noexcept {
  running_.store(false);
  if (listener_thread_.joinable()) {
    const std::uint64_t one = 1;
    // Cannot fail short of a full counter, which one write never reaches.
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_.get(), &one, sizeof one);
    listener_thread_.join();
  }
  server_sock_.reset();
  wake_fd_.reset();
}

// The listener serves every connection side by side: one poll() over the
// wake-up, the listening socket and each connection still waiting for its
// bytes, each against a deadline of its own. A connection is read once, as
// soon as anything arrives (its bytes, its end, or an error), and closed.
// Connections that fail, stay silent past their deadline, or give way to a
// newer one under a flood are closed without a trace; a callback that throws
// costs only its own message. The loop ends when stop() wakes it or when the
// listening socket itself fails, silently in both cases.
struct SingleInstanceManager::Waiting {
  struct Client {
    UniqueFd fd;
    Clock::time_point deadline;
  };
  std::deque<Client> clients;          // oldest first, so the earliest deadline first
  Clock::time_point accept_resumes{};  // after a shortage of descriptors
};

void SingleInstanceManager::listen_loop() {
  Waiting waiting;
  std::vector<pollfd> fds;
  while (running_.load()) {
    const bool accepting = Clock::now() >= waiting.accept_resumes;
    fds.clear();
    fds.push_back({wake_fd_.get(), POLLIN, 0});
    // poll() skips a negative descriptor: while backing off, the pending
    // connection must not wake us again and again.
    fds.push_back({accepting ? server_sock_.get() : -1, POLLIN, 0});
    for (const auto& c : waiting.clients) fds.push_back({c.fd.get(), POLLIN, 0});
    int timeout = -1;
    if (!waiting.clients.empty()) timeout = ms_until_ceil(waiting.clients.front().deadline);
    if (!accepting) {
      const int resume = ms_until_ceil(waiting.accept_resumes);
      timeout = timeout < 0 ? resume : std::min(timeout, resume);
    }

    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;

    // The waiting connections: read those with news, close those out of time.
    const auto after = Clock::now();
    std::size_t i = 2;
    auto& clients = waiting.clients;
    for (auto it = clients.begin(); it != clients.end(); ++i) {
      if (fds[i].revents != 0) {
        std::optional<std::string> bytes = read_once(it->fd.get());
        if (!bytes) {  // woken for nothing after all
          ++it;
          continue;
        }
        it = clients.erase(it);
        deliver(*bytes);
      } else if (after >= it->deadline) {
        it = clients.erase(it);
      } else {
        ++it;
      }
    }

    if (accepting && fds[1].revents != 0) {
      if (!accept_pending(waiting, (fds[1].revents & POLLIN) != 0)) return;
    }
  }
}

bool SingleInstanceManager::accept_pending(Waiting& waiting, bool readable) {
  for (int n = 0; n < kAcceptsPerRound; ++n) {
    const int conn = ::accept4(server_sock_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (conn < 0) {
      const int err = errno;
      if (connection_error(err)) continue;
      // Nothing (more) to accept: the queue is empty, or a connection went
      // before we took it. Unless the socket reported an error instead of a
      // connection on the first try: then it is done for.
      if (err == EAGAIN || err == EWOULDBLOCK) return n > 0 || readable;
      if (resource_shortage(err)) {
        waiting.accept_resumes = Clock::now() + kAcceptBackoff;
        return true;
      }
      return false;
    }
    UniqueFd sock(conn);
    // A second start sends its message right after connecting, so its bytes
    // are usually here already: serve it without a round through poll().
    if (std::optional<std::string> bytes = read_once(sock.get())) {
      sock.reset();
      deliver(*bytes);
      continue;
    }
    if (waiting.clients.size() >= std::max<std::size_t>(options_.max_waiting_clients, 1)) {
      waiting.clients.pop_front();
    }
    waiting.clients.push_back({std::move(sock), Clock::now() + options_.read_timeout});
  }
  return true;
}

void SingleInstanceManager::deliver(std::string_view bytes) {
  if (bytes.empty() || !callback_) return;
  const std::string message = decode_ipc_message(bytes);
  if (message.empty()) return;
  try {
    callback_(message);
  } catch (...) {
    // The callback's failure is its own; the next start must still get through.
  }
}

}  // namespace orv
