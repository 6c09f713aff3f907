#pragma once
// TCP for the network displays: address lookup, bounded connects, the raw
// line, and the connection test. Every wait is bounded by a deadline and ends
// early when its Interrupt is requested. No signals are raised.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "led/config.hpp"
#include "led/wait.hpp"
#include "util/socket.hpp"

namespace orv::led {

inline constexpr std::chrono::milliseconds kConnectTimeout{1000};  // deliveries: lookup + connect
inline constexpr std::chrono::milliseconds kReplyTimeout{1000};    // HTTP reply, from connecting
inline constexpr std::chrono::milliseconds kProbeTimeout{2000};    // the connection test

using Endpoint = sock::Address;

// The addresses of ip:port for a TCP connection, in getaddrinfo's order. A
// literal address (IPv4, IPv6, bracketed IPv6) never touches DNS; a host name
// is looked up on a helper thread that is left to finish on its own if the
// deadline passes or the interrupt is requested first.
// Returns nullopt when interrupted. Throws orv::Error with a short description
// when the attempt cannot be made: port outside 1-65535 (never wrapped), the
// lookup's own error (the resolver's text), or "name lookup timed out".
std::optional<std::vector<Endpoint>> resolve_tcp(const std::string& ip, long long port, Deadline deadline,
                                                 const Interrupt& interrupt);

enum class ConnectResult {
  connected,
  refused,    // every address failed (refused, unreachable, reset)
  timed_out,  // the deadline passed first
  interrupted,
};

struct Connection {
  ConnectResult result = ConnectResult::refused;
  sock::Socket fd;  // non-blocking, set when connected
};

// Tries the endpoints in turn until one connects, all within one deadline.
// Throws orv::Error when no socket can be made.
Connection connect_tcp(const std::vector<Endpoint>& endpoints, Deadline deadline, const Interrupt& interrupt);

// The raw line: a new connection to ip:port (lookup and connect within
// kConnectTimeout), the bytes of raw_line(text) (within kConnectTimeout of
// connecting), then close; nothing is read. Returns true when every byte was
// handed to the kernel, false when interrupted. Throws orv::Error when the
// address cannot be used, the connection fails or times out, or the send fails.
bool send_raw_line(const std::string& ip, long long port, std::string_view text, const Interrupt& interrupt);

// The same for any bytes: a new connection, `bytes`, close.
bool send_tcp_bytes(const std::string& ip, long long port, std::string_view bytes, const Interrupt& interrupt);

// The connection test of a network or Android display: connect to ip:port
// within `timeout`, close at once, and return the console line:
//   "Connected to {type} LED: {ip}:{port}"            connected
//   "Warning: Cannot reach {type} LED at {ip}:{port}"  refused or timed out
//   "LED connection test failed: {error}"             port out of range, no such address
// nullopt when interrupted. Throws orv::Error when no socket can be made.
std::optional<std::string> probe_display(const LedConfig& config, std::chrono::milliseconds timeout,
                                         const Interrupt& interrupt);

}  // namespace orv::led
