/*
 * Sends bytes to a network display over a new TCP connection, and tests whether such a display can
 * be reached. Both jobs take the same path: resolve_tcp turns host and port into endpoints, then
 * connect_tcp tries them under the same deadline, so time spent on the lookup is lost for
 * connecting. An interrupt comes back up as a return value, while failures travel as Error;
 * probe_display catches those of the lookup and makes them its console line.
 */
#include "led/net.hpp"

#include <memory>
#include <mutex>
#include <thread>

#include "led/wire.hpp"
#include "util/error.hpp"

namespace orv::led {
namespace {

// A host-name lookup running on its own thread. Shared with that thread, so a
// caller that stops waiting can simply let go of it.
struct PendingLookup {
  Wakeup done;
  std::mutex mutex;
  sock::Lookup result;
};

}  // namespace

std::optional<std::vector<Endpoint>> resolve_tcp(const std::string& ip, long long port, Deadline deadline,
                                                 const Interrupt& interrupt) {
  if (!valid_tcp_port(port)) throw Error(port_range_error(port));
  std::string host = lookup_host(ip);
  std::string service = std::to_string(port);

  // Literal addresses are answered without DNS.
  sock::Lookup literal = sock::lookup(host, service, true);
  if (literal.ok) return std::move(literal.addresses);
  // Only the answer that the text is no literal leads on to DNS; another error ends the call here.
  if (!literal.no_such_literal) throw Error(literal.error);

  auto pending = std::make_shared<PendingLookup>();
  // The captures are copies because the detached thread may outlive this call; whichever side
  // drops its shared_ptr last frees the lookup.
  std::thread([pending, host, service] {
    sock::Lookup r = sock::lookup(host, service, false);
    std::lock_guard lock(pending->mutex);
    pending->result = std::move(r);
    // Raised after the result is stored and with the lock still held, so a woken waiter blocks at
    // the mutex and then finds a complete result.
    pending->done.raise();
  }).detach();

  switch (wait_fd(pending->done.fd(), Want::read, deadline, interrupt)) {
    case WaitResult::interrupted: return std::nullopt;
    case WaitResult::timed_out: throw Error("name lookup timed out");
    case WaitResult::ready: break;
  }
  std::lock_guard lock(pending->mutex);
  if (!pending->result.ok) throw Error(pending->result.error);
  if (pending->result.addresses.empty()) throw Error("no address found");
  return std::move(pending->result.addresses);
}

Connection connect_tcp(const std::vector<Endpoint>& endpoints, Deadline deadline, const Interrupt& interrupt) {
  Connection out;
  for (const auto& ep : endpoints) {
    sock::Socket fd = sock::open_stream(ep.family());
    if (!fd) throw Error("socket: " + sock::error_text(sock::last_error()));
    int err = sock::connect_start(fd.get(), ep);
    if (err != 0) {
      if (sock::in_progress(err)) {
        switch (wait_fd(fd.get(), Want::write, deadline, interrupt)) {
          case WaitResult::interrupted: out.result = ConnectResult::interrupted; return out;
          // Later addresses are not tried, since they share the spent deadline: if the first of
          // two stays silent for all the time left, the second gets none.
          case WaitResult::timed_out: out.result = ConnectResult::timed_out; return out;
          case WaitResult::ready: break;
        }
        // Writable only means the attempt has ended; the socket's own error tells success from
        // failure.
        err = sock::connect_result(fd.get());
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
  return send_tcp_bytes(ip, port, raw_line(text), interrupt);
}

bool send_tcp_bytes(const std::string& ip, long long port, std::string_view bytes, const Interrupt& interrupt) {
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

  std::string_view rest = bytes;
  // Sending gets a fresh 1000 ms, set once for the whole loop: after a connect that took 900 ms
  // the bytes still have 1000 ms, but a partial send does not extend it.
  deadline = Clock::now() + kConnectTimeout;
  while (!rest.empty()) {
    long n = sock::send_some(conn.fd.get(), rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    // The error is read only after a negative return; a return of 0 waits for room just like
    // would-block.
    const int err = n < 0 ? sock::last_error() : 0;
    if (n < 0 && sock::interrupted(err)) continue;
    if (n < 0 && !sock::would_block(err)) throw Error("send: " + sock::error_text(err));
    switch (wait_fd(conn.fd.get(), Want::write, deadline, interrupt)) {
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
  // Only the result is kept: the Connection is a temporary that ends with this condition, before
  // the line is built.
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
