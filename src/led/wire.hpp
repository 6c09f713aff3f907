#pragma once
// What a delivery puts on the wire, and where: pure functions over plain
// values. Texts are UTF-8 bytes and pass through unchanged.
#include <optional>
#include <string>
#include <string_view>

#include "led/config.hpp"

namespace orv::led {

// Serial line: the text and one line feed.
std::string serial_message(std::string_view text);

// Raw TCP line: "TEXT:", the text and one line feed.
std::string raw_line(std::string_view text);

// HTTP body: a JSON object with exactly the members "text" and "color", in
// that order, UTF-8 (non-ASCII characters are not escaped). Byte sequences
// that are not UTF-8 become U+FFFD, so the body is always valid JSON.
std::string http_body(std::string_view text, std::string_view color);

// True for a usable TCP port, 1..65535. Checked here because getaddrinfo
// wraps larger numbers (70000 becomes 4464).
bool valid_tcp_port(long long port);

// "port {port} is out of range (1-65535)".
std::string port_range_error(long long port);

// The address as getaddrinfo wants it: brackets around an IPv6 literal
// ("[::1]") are dropped; anything else is returned as entered.
std::string lookup_host(std::string_view ip);

// "http://{host}:{port}/display", with a bare IPv6 literal put in brackets
// (and a zone's "%" written "%25"). Empty when the address cannot stand in a
// URL (empty, or characters that would change the URL's meaning such as "/",
// "@", "?", "#", blanks) or the port is out of range.
std::optional<std::string> display_url(std::string_view ip, long long port);

// "http://{host}:{port}{path}" by the same rules; `path` begins with "/" and
// may carry a query ("/api/custom?name=orvanta").
std::optional<std::string> device_url(std::string_view ip, long long port, std::string_view path);

// How one delivery of `text` to `config` goes out.
enum class Route {
  none,           // nothing to send: empty text, kind "none" or unknown, no address
  serial,         // the serial message on the open serial link, if any
  http_then_raw,  // the HTTP message; the raw line once if the exchange fails
  raw,            // the raw line only (no HTTP client)
};
Route route_for(std::string_view text, const LedConfig& config, bool http_available);

}  // namespace orv::led
