#pragma once
// Where the LED output goes: the ticker's LED fields and text colour, copied
// into a plain value that the UI thread hands to the link with every call.
#include <array>
#include <span>
#include <string>

#include "util/closed.hpp"

namespace orv::led {

// The kinds of display, as the settings store them in `led_type`.
enum class Kind { none, serial, network, android };

inline constexpr std::array<Named<Kind>, 4> kKindNames{{
    {Kind::none, "none"},
    {Kind::serial, "serial"},
    {Kind::network, "network"},
    {Kind::android, "android"},
}};
constexpr std::span<const Named<Kind>> names_of(Kind) { return kKindNames; }

inline constexpr long long kDefaultTcpPort = 8080;

struct LedConfig {
  Kind kind = Kind::none;            // led_type; a type outside the set acts as none
  std::string serial_port;           // led_port: device name, e.g. "/dev/ttyUSB0"
  std::string ip;                    // led_ip: IPv4 or IPv6 literal or host name, as entered
  long long port = kDefaultTcpPort;  // led_port_num: as entered, not range-checked
  std::string color = "white";       // text_color: sent with every HTTP message
};

// "network" and "android" behave the same on the wire.
constexpr bool is_network_kind(Kind kind) { return kind == Kind::network || kind == Kind::android; }

}  // namespace orv::led
