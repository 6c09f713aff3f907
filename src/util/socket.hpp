#pragma once
// TCP sockets for the single-instance guard and the network LED displays: the
// small part of the socket API they use, over POSIX sockets or Winsock
// (socket_posix.cpp, socket_win32.cpp; what both spell alike is in
// socket.cpp). Every socket is non-blocking and not inherited by child
// processes; sending never raises SIGPIPE.
//
// A socket is a plain int. On Windows a SOCKET is a kernel handle, and Windows
// keeps handles within 32 bits so that 32- and 64-bit processes can share
// them.
//
// Error codes are the system's own (errno, or WSAGetLastError()); the
// predicates below and error_text() read them, so callers never compare codes
// themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orv::sock {

using Handle = int;
inline constexpr Handle kNoSocket = -1;

// Owns one socket; closes it when it goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(Handle h) noexcept : h_(h) {}
  Socket(Socket&& o) noexcept : h_(std::exchange(o.h_, kNoSocket)) {}
  Socket& operator=(Socket&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, kNoSocket);
    }
    return *this;
  }
  ~Socket() { reset(); }
  Handle get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return h_ != kNoSocket; }
  Handle release() noexcept { return std::exchange(h_, kNoSocket); }
  void reset() noexcept;

 private:
  Handle h_ = kNoSocket;
};

// A socket address of any family, as the system's resolver gives it.
struct Address {
  alignas(8) unsigned char bytes[128] = {};
  int len = 0;
  int family() const;
};

// Whether `text` is an IPv6 address (inet_pton), without a zone.
bool is_ipv6_address(const std::string& text);

// The loopback address 127.0.0.1 with `port`.
Address loopback(int port);
// An address as the system gives it (`len` bytes at `bytes`).
Address address_of(const void* bytes, size_t len);
// The port of an IPv4 or IPv6 address; -1 for any other family.
int port_of(const Address& a);
// The port of a socket's local address; -1 on failure.
int local_port(Handle s);

struct Lookup {
  bool ok = false;
  bool no_such_literal = false;  // numeric-only lookup of a text that is not an address
  std::string error;             // the resolver's description when !ok
  std::vector<Address> addresses;
};
// getaddrinfo() for a TCP connection to host:service (service numeric). With
// `numeric_host`, only literal addresses are accepted and DNS is never asked.
Lookup lookup(const std::string& host, const std::string& service, bool numeric_host);

// A new non-blocking TCP socket of `family`; kNoSocket with last_error() set.
Socket open_stream(int family);

// Starts a connect: 0 when connected at once, else the error code
// (in_progress(code) while it goes on).
int connect_start(Handle s, const Address& to);
// The outcome of a connect that was in progress (SO_ERROR): 0 or an error code.
int connect_result(Handle s);

// send()/recv() of at most n bytes: the count, or -1 with last_error() set.
long send_some(Handle s, const void* data, size_t n);
long recv_some(Handle s, void* data, size_t n);

// The guard's listening socket: 127.0.0.1:port (0: any), backlog `backlog`,
// bound so that no other socket can take the port while it listens (Linux:
// SO_REUSEADDR, which still refuses a second listener; Windows:
// SO_EXCLUSIVEADDRUSE, since there SO_REUSEADDR would let one in).
// kNoSocket when the port cannot be had.
Socket listen_loopback(int port, int backlog);
// accept(): the new connection (non-blocking), or kNoSocket with last_error().
Socket accept_one(Handle listener);

// The last failure of a socket call on this thread.
int last_error();
bool would_block(int code);
bool in_progress(int code);
bool interrupted(int code);
// accept() failures that concern the one connection, not the listener.
bool connection_failure(int code);
// Out of descriptors or memory: the connection waits in the queue.
bool resource_shortage(int code);
// "Connection refused" and the like.
std::string error_text(int code);

// Waiting on several sockets at once (any number; kNoSocket is skipped).
struct Wait {
  Handle s = kNoSocket;
  bool read = false, write = false;         // what to wait for
  bool readable = false, writable = false;  // what happened
  bool failed = false;                      // an error or a hang-up
  bool ready() const { return readable || writable || failed; }
};
// Returns > 0 when one is ready, 0 when `timeout_ms` passed (-1: no limit),
// < 0 on failure (last_error()); an interrupted wait returns 0 early.
int wait(Wait* items, size_t n, int timeout_ms);

// Takes back every raise of the wake-up whose waiting end is `fd`.
void clear_wakeup(Handle fd) noexcept;

// A socket that one thread waits on while others raise it: level-triggered,
// readable until cleared. Throws orv::Error when none can be made.
class Wakeup {
 public:
  Wakeup();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;
  Handle fd() const noexcept { return read_; }
  void raise() noexcept;
  void clear() noexcept { clear_wakeup(read_); }

 private:
  Handle read_ = kNoSocket;
  Handle write_ = kNoSocket;  // the same as read_ where one object does both
};

}  // namespace orv::sock
