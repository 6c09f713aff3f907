#include "led/net.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "led/wire.hpp"
#include "util/error.hpp"

namespace orv::led {
namespace {

struct LookupResult {
  int rc = 0;
  std::string error;  // set when rc != 0
  std::vector<Endpoint> endpoints;
};

LookupResult lookup(const std::string& host, const std::string& service, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* res = nullptr;
  LookupResult out;
  out.rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &res);
  if (out.rc != 0) {
    out.error = out.rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(out.rc);
    return out;
  }
  for (auto* ai = res; ai; ai = ai->ai_next) {
    Endpoint ep;
    std::memcpy(&ep.addr, ai->ai_addr, ai->ai_addrlen);
    ep.len = ai->ai_addrlen;
    out.endpoints.push_back(ep);
  }
  ::freeaddrinfo(res);
  return out;
}

// A host-name lookup running on its own thread. Shared with that thread, so a
// caller that stops waiting can simply let go of it.
struct PendingLookup {
  Wakeup done;
  std::mutex mutex;
  LookupResult result;
};

}  // namespace

std::optional<std::vector<Endpoint>> resolve_tcp(const std::string& ip, long long port, Deadline deadline,
                                                 const Interrupt& interrupt) {
  if (!valid_tcp_port(port)) throw Error(port_range_error(port));
  std::string host = lookup_host(ip);
  std::string service = std::to_string(port);

  // Literal addresses are answered without DNS.
  LookupResult literal = lookup(host, service, AI_NUMERICHOST);
  if (literal.rc == 0) return std::move(literal.endpoints);
  if (literal.rc != EAI_NONAME) throw Error(literal.error);

  auto pending = std::make_shared<PendingLookup>();
  std::thread([pending, host, service] {
    LookupResult r = lookup(host, service, 0);
    std::lock_guard lock(pending->mutex);
    pending->result = std::move(r);
    pending->done.raise();
  }).detach();

  switch (wait_fd(pending->done.fd(), POLLIN, deadline, interrupt)) {
    case WaitResult::interrupted: return std::nullopt;
    case WaitResult::timed_out: throw Error("name lookup timed out");
    case WaitResult::ready: break;
  }
  std::lock_guard lock(pending->mutex);
  if (pending->result.rc != 0) throw Error(pending->result.error);
  if (pending->result.endpoints.empty()) throw Error("no address found");
  return std::move(pending->result.endpoints);
}

Connection connect_tcp(const std::vector<Endpoint>& endpoints, Deadline deadline, const Interrupt& interrupt) {
  Connection out;
  for (const auto& ep : endpoints) {
    UniqueFd fd(::socket(ep.addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) throw_errno("socket", errno);
    int err = 0;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&ep.addr), ep.len) != 0) {
      err = errno;
      if (err == EINPROGRESS) {
        switch (wait_fd(fd.get(), POLLOUT, deadline, interrupt)) {
          case WaitResult::interrupted: out.result = ConnectResult::interrupted; return out;
          case WaitResult::timed_out: out.result = ConnectResult::timed_out; return out;
          case WaitResult::ready: break;
        }
        socklen_t len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
    if (err == 0) {
      out.result = ConnectResult::connected;
      out.fd = std::move(fd);
      return out;
    }
    // Refused, unreachable, ...: try the next address.
  }
  out.result = ConnectResult::refused;
  return out;
}

bool send_raw_line(const std::string& ip, long long port, std::string_view text, const Interrupt& interrupt) {
  Deadline deadline = Clock::now() + kConnectTimeout;
  auto endpoints = resolve_tcp(ip, port, deadline, interrupt);
  if (!endpoints) return false;
  Connection conn = connect_tcp(*endpoints, deadline, interrupt);
  switch (conn.result) {
    case ConnectResult::interrupted: return false;
    case ConnectResult::timed_out: throw Error("connection timed out");
    case ConnectResult::refused: throw Error("connection failed");
    case ConnectResult::connected: break;
  }

  std::string line = raw_line(text);
  std::string_view rest = line;
  deadline = Clock::now() + kConnectTimeout;
  while (!rest.empty()) {
    ssize_t n = ::send(conn.fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n > 0) {
      rest.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throw_errno("send", errno);
    switch (wait_fd(conn.fd.get(), POLLOUT, deadline, interrupt)) {
      case WaitResult::interrupted: return false;
      case WaitResult::timed_out: throw Error("send timed out");
      case WaitResult::ready: break;
    }
  }
  return true;
}

std::optional<std::string> probe_display(const LedConfig& config, std::chrono::milliseconds timeout,
                                         const Interrupt& interrupt) {
  Deadline deadline = Clock::now() + timeout;
  std::optional<std::vector<Endpoint>> endpoints;
  try {
    endpoints = resolve_tcp(config.ip, config.port, deadline, interrupt);
  } catch (const Error& e) {
    return std::string("LED connection test failed: ") + e.what();
  }
  if (!endpoints) return std::nullopt;

  std::string where = config.ip + ":" + std::to_string(config.port);
  switch (connect_tcp(*endpoints, deadline, interrupt).result) {
    case ConnectResult::connected: return "Connected to " + std::string(name_of(config.kind)) + " LED: " + where;
    case ConnectResult::refused:
    case ConnectResult::timed_out:
      return "Warning: Cannot reach " + std::string(name_of(config.kind)) + " LED at " + where;
    case ConnectResult::interrupted: break;
  }
  return std::nullopt;
}

}  // namespace orv::led
