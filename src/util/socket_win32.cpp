// Room for the guard's waiting connections (64 at most) and its own two.
#define FD_SETSIZE 256
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <mutex>

#include "util/error.hpp"
#include "util/socket.hpp"
#include "util/win32_text.hpp"

namespace orv::sock {
namespace {

// Winsock starts once per process, before the first socket, and stays up
// until the process ends.
void start_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

SOCKET raw(Handle s) { return static_cast<SOCKET>(static_cast<unsigned>(s)); }
Handle handle_of(SOCKET s) { return s == INVALID_SOCKET ? kNoSocket : static_cast<Handle>(s); }

// Non-blocking; not inherited by the processes we start.
Handle prepare(SOCKET s) {
  if (s == INVALID_SOCKET) return kNoSocket;
  u_long on = 1;
  if (ioctlsocket(s, FIONBIO, &on) != 0) {
    const int err = WSAGetLastError();
    closesocket(s);
    WSASetLastError(err);
    return kNoSocket;
  }
  // A socket is a kernel handle, which Windows names as an integer here and a
  // pointer there.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);  // NOLINT(performance-no-int-to-ptr)
  return handle_of(s);
}

}  // namespace

void Socket::reset() noexcept {
  if (h_ != kNoSocket) closesocket(raw(h_));
  h_ = kNoSocket;
}

int local_port(Handle s) {
  Address a;
  int len = sizeof a.bytes;
  if (getsockname(raw(s), reinterpret_cast<sockaddr*>(a.bytes), &len) != 0) return -1;
  return port_of(a);
}

Lookup lookup(const std::string& host, const std::string& service, bool numeric_host) {
  start_winsock();
  // The wide call: host names are UTF-8 here, and the narrow one reads the
  // ANSI code page.
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (numeric_host ? AI_NUMERICHOST : 0);
  ADDRINFOW* res = nullptr;
  Lookup out;
  const int rc = GetAddrInfoW(win32::widen(host).c_str(), win32::widen(service).c_str(), &hints, &res);
  if (rc != 0) {
    out.no_such_literal = numeric_host && (rc == WSAHOST_NOT_FOUND || rc == WSANO_DATA || rc == WSAEINVAL);
    out.error = error_text(rc);
    return out;
  }
  out.ok = true;
  for (auto* ai = res; ai; ai = ai->ai_next) out.addresses.push_back(address_of(ai->ai_addr, ai->ai_addrlen));
  FreeAddrInfoW(res);
  return out;
}

Socket open_stream(int family) {
  start_winsock();
  return Socket(prepare(WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
}

int connect_start(Handle s, const Address& to) {
  if (connect(raw(s), reinterpret_cast<const sockaddr*>(to.bytes), to.len) == 0) return 0;
  return WSAGetLastError();
}

int connect_result(Handle s) {
  int err = 0;
  int len = sizeof err;
  if (getsockopt(raw(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) return WSAGetLastError();
  return err;
}

long send_some(Handle s, const void* data, size_t n) {
  const int chunk = n > 1 << 30 ? 1 << 30 : static_cast<int>(n);
  return send(raw(s), static_cast<const char*>(data), chunk, 0);
}

long recv_some(Handle s, void* data, size_t n) {
  const int chunk = n > 1 << 30 ? 1 << 30 : static_cast<int>(n);
  return recv(raw(s), static_cast<char*>(data), chunk, 0);
}

Socket listen_loopback(int port, int backlog) {
  start_winsock();
  Socket s(prepare(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
  if (!s) return s;
  // On Windows SO_REUSEADDR would let a second socket bind the port while we
  // listen on it (also another program's); SO_EXCLUSIVEADDRUSE makes every
  // later bind fail for as long as we hold it, which is what the guard needs.
  const BOOL on = TRUE;
  if (setsockopt(raw(s.get()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    return Socket();
  }
  const Address a = loopback(port);
  if (bind(raw(s.get()), reinterpret_cast<const sockaddr*>(a.bytes), a.len) != 0 ||
      listen(raw(s.get()), backlog) != 0) {
    return Socket();
  }
  return s;
}

Socket accept_one(Handle listener) { return Socket(prepare(accept(raw(listener), nullptr, nullptr))); }

int last_error() { return WSAGetLastError(); }
bool would_block(int code) { return code == WSAEWOULDBLOCK; }
// A non-blocking connect under way reports WSAEWOULDBLOCK on Windows.
bool in_progress(int code) { return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS; }
bool interrupted(int code) { return code == WSAEINTR; }

bool connection_failure(int code) {
  switch (code) {
    case WSAEINTR:
    case WSAECONNABORTED:
    case WSAECONNRESET:
    case WSAENETDOWN:
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAEHOSTDOWN: return true;
    default: return false;
  }
}

bool resource_shortage(int code) { return code == WSAEMFILE || code == WSAENOBUFS || code == WSA_NOT_ENOUGH_MEMORY; }

std::string error_text(int code) { return win32::system_text(static_cast<DWORD>(code)); }

// select() rather than WSAPoll(): WSAPoll on Windows 10 before 2004 never
// reports a connect that fails, and select() reports it in the error set.
int wait(Wait* items, size_t n, int timeout_ms) {
  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    items[i].readable = items[i].writable = items[i].failed = false;
    if (items[i].s == kNoSocket) continue;
    any = true;
    if (items[i].read) FD_SET(raw(items[i].s), &rd);
    if (items[i].write) FD_SET(raw(items[i].s), &wr);
    FD_SET(raw(items[i].s), &ex);
  }
  if (!any) {
    // select() refuses empty sets: just wait.
    Sleep(timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
    return 0;
  }
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  const int r = select(0, &rd, &wr, &ex, timeout_ms < 0 ? nullptr : &tv);
  if (r == SOCKET_ERROR) return WSAGetLastError() == WSAEINTR ? 0 : -1;
  for (size_t i = 0; i < n; ++i) {
    if (items[i].s == kNoSocket) continue;
    items[i].readable = FD_ISSET(raw(items[i].s), &rd);
    items[i].writable = FD_ISSET(raw(items[i].s), &wr);
    items[i].failed = FD_ISSET(raw(items[i].s), &ex);
  }
  return r;
}

// Windows has no eventfd, and select() waits on sockets only: a UDP socket
// connected to itself is the wake-up. Raising sends it one datagram, clearing
// reads every datagram queued.
Wakeup::Wakeup() {
  start_winsock();
  SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) throw Error("cannot create a wake-up socket: " + error_text(WSAGetLastError()));
  Socket owned(prepare(s));
  if (!owned) throw Error("cannot create a wake-up socket: " + error_text(WSAGetLastError()));
  Address a = loopback(0);
  if (bind(raw(owned.get()), reinterpret_cast<const sockaddr*>(a.bytes), a.len) != 0) {
    throw Error("cannot bind the wake-up socket: " + error_text(WSAGetLastError()));
  }
  a = loopback(local_port(owned.get()));
  if (connect(raw(owned.get()), reinterpret_cast<const sockaddr*>(a.bytes), a.len) != 0) {
    throw Error("cannot connect the wake-up socket: " + error_text(WSAGetLastError()));
  }
  read_ = write_ = owned.release();
}

Wakeup::~Wakeup() {
  if (read_ != kNoSocket) closesocket(raw(read_));
}

void Wakeup::raise() noexcept {
  const char one = 1;
  send(raw(write_), &one, 1, 0);
}

void clear_wakeup(Handle fd) noexcept {
  char buf[64];
  while (recv(raw(fd), buf, sizeof buf, 0) > 0) {
  }
}

}  // namespace orv::sock
