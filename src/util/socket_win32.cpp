// Room for the guard's waiting connections (64 at most) and its own two.
#define FD_SETSIZE 256
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstring>
#include <mutex>

#include "util/error.hpp"
#include "util/socket.hpp"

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

int Address::family() const { return reinterpret_cast<const sockaddr*>(bytes)->sa_family; }

bool is_ipv6_address(const std::string& text) {
  in6_addr out{};
  return inet_pton(AF_INET6, text.c_str(), &out) == 1;
}

Address loopback(int port) {
  static_assert(sizeof(sockaddr_storage) <= sizeof(Address::bytes));
  Address a;
  auto* in = reinterpret_cast<sockaddr_in*>(a.bytes);
  in->sin_family = AF_INET;
  in->sin_port = htons(static_cast<u_short>(port));
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.len = sizeof(sockaddr_in);
  return a;
}

int local_port(Handle s) {
  sockaddr_storage a{};
  int len = sizeof a;
  if (getsockname(raw(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return -1;
}

Lookup lookup(const std::string& host, const std::string& service, bool numeric_host) {
  start_winsock();
  // The wide call: host names are UTF-8 here, and the narrow one reads the
  // ANSI code page.
  auto wide = [](const std::string& s) {
    std::wstring w(s.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()));
    w.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return w;
  };
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (numeric_host ? AI_NUMERICHOST : 0);
  ADDRINFOW* res = nullptr;
  Lookup out;
  const int rc = GetAddrInfoW(wide(host).c_str(), wide(service).c_str(), &hints, &res);
  if (rc != 0) {
    out.no_such_literal = numeric_host && (rc == WSAHOST_NOT_FOUND || rc == WSANO_DATA || rc == WSAEINVAL);
    out.error = error_text(rc);
    return out;
  }
  out.ok = true;
  for (auto* ai = res; ai; ai = ai->ai_next) {
    Address a;
    std::memcpy(a.bytes, ai->ai_addr, ai->ai_addrlen);
    a.len = static_cast<int>(ai->ai_addrlen);
    out.addresses.push_back(a);
  }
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

std::string error_text(int code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string out;
  if (n && buf) {
    int len = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    out.resize(len > 0 ? static_cast<size_t>(len) : 0);
    WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), out.data(), len, nullptr, nullptr);
  }
  if (buf) LocalFree(buf);
  // The system's text ends with ".\r\n"; a console line has no room for it.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  return out.empty() ? "error " + std::to_string(code) : out;
}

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
