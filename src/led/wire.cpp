/*
 * Builds the payloads and addresses of a delivery and picks its route, without keeping state or
 * opening a connection. Brackets around an IPv6 literal are handled in opposite ways: lookup_host
 * drops them for name lookup, device_url makes sure they are there. display_url is device_url with
 * a fixed path.
 */
#include "led/wire.hpp"

#include <cctype>

#include <nlohmann/json.hpp>

#include "util/socket.hpp"

namespace orv::led {
namespace {

// The parameter must stay unsigned: a negative value is undefined for isalnum, and would fail the
// 0x80 test.
bool is_name_char(unsigned char c) {
  // Letters, digits, '-', '.', '_', and the bytes of non-ASCII (IDN) names.
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c >= 0x80;
}

bool is_host_name(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!is_name_char(c)) return false;
  }
  return true;
}

// "addr" or "addr%zone", addr an IPv6 literal.
bool is_ipv6_literal(std::string_view s) {
  auto pct = s.find('%');
  // Without a '%', pct is npos and substr takes the whole text.
  std::string addr(s.substr(0, pct));
  if (pct != std::string_view::npos) {
    auto zone = s.substr(pct + 1);
    if (zone.empty() || zone.find('%') != std::string_view::npos || !is_host_name(zone)) return false;
  }
  return sock::is_ipv6_address(addr);
}

// The size test comes first because front() on an empty view is undefined.
bool is_bracketed(std::string_view ip) { return ip.size() >= 2 && ip.front() == '[' && ip.back() == ']'; }

}  // namespace

std::string serial_message(std::string_view text) {
  std::string out(text);
  out += '\n';
  return out;
}

std::string raw_line(std::string_view text) {
  std::string out = "TEXT:";
  out += text;
  out += '\n';
  return out;
}

std::string http_body(std::string_view text, std::string_view color) {
  // The ordered type keeps insertion order; plain json would sort "color" before "text".
  nlohmann::ordered_json body;
  body["text"] = std::string(text);
  body["color"] = std::string(color);
  // The default error handler would throw on bytes that are not UTF-8.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool valid_tcp_port(long long port) { return port >= 1 && port <= 65535; }

std::string port_range_error(long long port) { return "port " + std::to_string(port) + " is out of range (1-65535)"; }

std::string lookup_host(std::string_view ip) {
  if (is_bracketed(ip)) ip = ip.substr(1, ip.size() - 2);
  return std::string(ip);
}

std::optional<std::string> display_url(std::string_view ip, long long port) { return device_url(ip, port, "/display"); }

std::optional<std::string> device_url(std::string_view ip, long long port, std::string_view path) {
  if (!valid_tcp_port(port)) return std::nullopt;
  std::string host;
  std::string_view bare = is_bracketed(ip) ? ip.substr(1, ip.size() - 2) : ip;
  if (is_ipv6_literal(bare)) {
    host = "[";
    for (char c : bare) host += (c == '%') ? std::string("%25") : std::string(1, c);
    host += "]";
  } else if (!is_bracketed(ip) && is_host_name(ip)) {
    host = ip;  // IPv4 literals are host names as far as the URL goes
  } else {
    // A bracketed host name such as "[lamp]" ends here too, since brackets may only hold an IPv6
    // literal.
    return std::nullopt;
  }
  return "http://" + host + ":" + std::to_string(port) + std::string(path);
}

Route route_for(std::string_view text, const LedConfig& config, bool http_available) {
  if (text.empty()) return Route::none;
  // Decided before the address test, so a serial display needs no ip.
  if (config.kind == Kind::serial) return Route::serial;
  if (!is_network_kind(config.kind) || config.ip.empty()) return Route::none;
  return http_available ? Route::http_then_raw : Route::raw;
}

}  // namespace orv::led
