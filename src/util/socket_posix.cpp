/*
 * Runs the socket calls on Linux, with non-blocking, close-on-exec descriptors. A caller opens a
 * stream with the family of a looked-up address and calls connect_start; if that is in progress,
 * it waits for the socket to become writable and asks connect_result for the outcome. Where a
 * failure is -1 or an empty Socket, the reason is in errno, to be read with last_error before
 * another call changes it. Wakeup gives wait() a descriptor that other threads can make ready.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "util/error.hpp"
#include "util/socket.hpp"

namespace orv::sock {

void Socket::reset() noexcept {
  if (h_ != kNoSocket) ::close(h_);
  h_ = kNoSocket;
}

int local_port(Handle s) {
  Address a;
  // Goes in as the room in bytes and comes back as the size used; port_of reads only the bytes, so
  // a.len can stay 0.
  socklen_t len = sizeof a.bytes;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(a.bytes), &len) != 0) return -1;
  return port_of(a);
}

Lookup lookup(const std::string& host, const std::string& service, bool numeric_host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (numeric_host ? AI_NUMERICHOST : 0);
  addrinfo* res = nullptr;
  Lookup out;
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &res);
  if (rc != 0) {
    out.no_such_literal = numeric_host && rc == EAI_NONAME;
    // EAI_SYSTEM means that the reason is in errno; the other codes have texts of their own.
    out.error = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
    return out;
  }
  out.ok = true;
  for (auto* ai = res; ai; ai = ai->ai_next) out.addresses.push_back(address_of(ai->ai_addr, ai->ai_addrlen));
  ::freeaddrinfo(res);
  return out;
}

// A failed socket() gives -1, which equals kNoSocket, so the result is empty.
Socket open_stream(int family) { return Socket(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

int connect_start(Handle s, const Address& to) {
  if (::connect(s, reinterpret_cast<const sockaddr*>(to.bytes), static_cast<socklen_t>(to.len)) == 0) return 0;
  return errno;
}

int connect_result(Handle s) {
  int err = 0;
  socklen_t len = sizeof err;
  // Reading SO_ERROR also clears it, so the outcome can be read once.
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

long send_some(Handle s, const void* data, size_t n) { return ::send(s, data, n, MSG_NOSIGNAL); }

long recv_some(Handle s, void* data, size_t n) { return ::recv(s, data, n, MSG_DONTWAIT); }

Socket listen_loopback(int port, int backlog) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s) return s;
  // Lets a new primary bind while connections of the previous one linger in
  // TIME_WAIT. Linux still refuses the bind while a socket listens on the port,
  // which is what makes the port a guard.
  const int on = 1;
  if (::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return Socket();
  const Address a = loopback(port);
  if (::bind(s.get(), reinterpret_cast<const sockaddr*>(a.bytes), static_cast<socklen_t>(a.len)) != 0 ||
      ::listen(s.get(), backlog) != 0) {
    return Socket();
  }
  return s;
}

Socket accept_one(Handle listener) {
  // Linux does not pass the listener's non-blocking flag on to accepted sockets, so it is asked
  // for here.
  return Socket(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
}

int last_error() { return errno; }
bool would_block(int code) { return code == EAGAIN || code == EWOULDBLOCK; }
bool in_progress(int code) { return code == EINPROGRESS; }
bool interrupted(int code) { return code == EINTR; }

bool connection_failure(int code) {
  // Linux also passes pending network errors of the new connection to accept.
  switch (code) {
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

bool resource_shortage(int code) { return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM; }

std::string error_text(int code) { return std::strerror(code); }

int wait(Wait* items, size_t n, int timeout_ms) {
  // poll() skips a negative descriptor, as the contract asks.
  pollfd small[8];
  // Up to 8 items use the array on the stack; 9 or more take the vector, so small waits allocate
  // nothing.
  std::vector<pollfd> large(n > 8 ? n : 0);
  pollfd* fds = n > 8 ? large.data() : small;
  for (size_t i = 0; i < n; ++i) {
    fds[i] = {items[i].s, static_cast<short>((items[i].read ? POLLIN : 0) | (items[i].write ? POLLOUT : 0)), 0};
    items[i].readable = items[i].writable = items[i].failed = false;
  }
  const int r = ::poll(fds, n, timeout_ms);
  // The result flags were cleared above, so an interrupted wait looks like a timeout with nothing
  // ready.
  if (r < 0) return errno == EINTR ? 0 : -1;
  for (size_t i = 0; i < n; ++i) {
    const short ev = fds[i].revents;
    items[i].readable = (ev & POLLIN) != 0;
    items[i].writable = (ev & POLLOUT) != 0;
    // poll reports these three even when neither reading nor writing was asked for.
    items[i].failed = (ev & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }
  return r;
}

Wakeup::Wakeup() : read_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (read_ < 0) throw_errno("eventfd", errno);
  write_ = read_;
}

Wakeup::~Wakeup() {
  // write_ is the same descriptor, so it must not be closed again.
  if (read_ >= 0) ::close(read_);
}

void Wakeup::raise() noexcept {
  uint64_t one = 1;
  // Adds 1 to the counter. If the counter is full the write fails, but the descriptor is then
  // readable already, so no wake-up is lost.
  [[maybe_unused]] auto n = ::write(write_, &one, sizeof one);
}

void clear_wakeup(Handle fd) noexcept {
  uint64_t count;
  // One read takes the whole count and sets it to 0: after three raises it gets 3. At 0 it fails
  // at once instead of blocking.
  [[maybe_unused]] auto n = ::read(fd, &count, sizeof count);
}

}  // namespace orv::sock
