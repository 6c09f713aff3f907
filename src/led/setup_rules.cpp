/*
 * Turns what is typed or picked in the LED dialogs into values, and LED settings into text to
 * show. Nothing here keeps state, so the functions can be called in any order, but parse_port_text
 * relies on its caller to have run trim first: " 80" is refused. Both label lookups read the one
 * table kLabels, and status_lines takes its protocol name from there too.
 */
#include "led/setup_rules.hpp"

#include <charconv>

#include "led/config.hpp"

namespace orv::led {
namespace {

// Plain comparisons keep the result free of the locale, and a negative char from a UTF-8 byte is
// harmless here, unlike in std::isspace.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string or_not_set(std::string_view value) { return value.empty() ? "Not set" : std::string(value); }

}  // namespace

// The result is a view into the caller's buffer, which must outlive it. Text that is all blanks
// ends up empty.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int> parse_port_text(std::string_view trimmed) {
  if (trimmed.empty()) return static_cast<int>(kDefaultTcpPort);
  bool negative = false;
  if (trimmed.front() == '+' || trimmed.front() == '-') {
    negative = trimmed.front() == '-';
    trimmed.remove_prefix(1);
  }
  // A sign alone is refused, while wholly empty text has already returned the default port.
  if (trimmed.empty()) return std::nullopt;
  // This also stops a second sign: "+-5" leaves "-5" here, which from_chars would accept.
  for (char c : trimmed)
    if (c < '0' || c > '9') return std::nullopt;
  // Parsed without the sign, so "-0" and "+7" read like "0" and "7"; the
  // magnitude of INT_MIN does not fit, which only refuses one absurd port.
  int value = 0;
  auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // On overflow from_chars leaves value at 0, so without the ec test "99999999999" would read as
  // port 0.
  if (ec != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
  return negative ? -value : value;
}

std::string port_from_choice(std::string_view choice) {
  // "COM3 - USB - Serial" gives "COM3". A hyphen without blanks around it does not cut.
  auto cut = choice.find(" - ");
  return std::string(cut == std::string_view::npos ? choice : choice.substr(0, cut));
}

std::string port_choice(std::string_view device, std::string_view description) {
  std::string s(device);
  s += " - ";
  s += description;
  return s;
}

std::string status_text(bool enabled, std::optional<Kind> kind, std::string_view port, std::string_view ip,
                        long long port_num) {
  std::string text = std::string("LED Display Status: ") + (enabled ? "Enabled" : "Disabled") + "\n\n";
  if (!enabled) return text + "LED display is currently disabled.";
  const std::string num = std::to_string(port_num);
  // An empty kind equals none of the enumerators, so it drops through to the last line.
  if (kind == Kind::serial) return text + "Type: Serial/USB\nPort: " + or_not_set(port);
  if (kind == Kind::network) return text + "Type: Network\nIP: " + or_not_set(ip) + "\nPort: " + num;
  if (kind == Kind::android) return text + "Type: Android\nIP: " + or_not_set(ip) + "\nPort: " + num;
  return text + "Type: Not configured";
}

bool protocol_fits(std::optional<Kind> kind, Protocol protocol) {
  switch (protocol) {
    case Protocol::line: return true;
    case Protocol::wled:
    case Protocol::awtrix: return kind == Kind::network || kind == Kind::android;
    case Protocol::alpha: return kind == Kind::serial || kind == Kind::network;
  }
  // Reached only with a value no case names; protocol_for then falls back to line.
  return false;
}

std::string protocol_mismatch_line(std::string_view kind, Protocol protocol) {
  return "LED protocol " + std::string(name_of(protocol)) + " does not fit a " + std::string(kind) +
         " display: using line";
}

namespace {
constexpr std::array<Named<Protocol>, 4> kLabels{{
    {Protocol::line, "Line"},
    {Protocol::wled, "WLED"},
    {Protocol::awtrix, "AWTRIX 3"},
    {Protocol::alpha, "Alpha sign"},
}};
}  // namespace

std::string_view protocol_label(Protocol protocol) {
  for (const auto& l : kLabels)
    if (l.value == protocol) return l.name;
  return "Line";
}

std::optional<Protocol> protocol_from_label(std::string_view label) {
  // The match is exact, case included: "wled" finds nothing.
  for (const auto& l : kLabels)
    if (l.name == label) return l.value;
  return std::nullopt;
}

std::string status_lines(Protocol protocol, const DeliveryStatus& last, std::string_view at_local) {
  std::string text = "Protocol: " + std::string(protocol_label(protocol)) + "\nLast delivery: ";
  // Tested first, so ok and error are not read before a delivery was tried.
  if (!last.attempted) return text + "none yet";
  if (last.ok) return text + "delivered at " + std::string(at_local);
  return text + "failed at " + std::string(at_local) + ": " + last.error;
}

}  // namespace orv::led
