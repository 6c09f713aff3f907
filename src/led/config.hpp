#pragma once
// Where the LED output goes: the ticker's LED fields and text colour, copied
// into a plain value that the UI thread hands to the link with every call.
#include <array>
#include <chrono>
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

// What the display is spoken to in (preferences.json's `led_protocol`): the
// plain formats sent on every tick, or a device's own protocol, sent on change.
enum class Protocol { line, wled, awtrix, alpha };

inline constexpr std::array<Named<Protocol>, 4> kProtocolNames{{
    {Protocol::line, "line"},
    {Protocol::wled, "wled"},
    {Protocol::awtrix, "awtrix"},
    {Protocol::alpha, "alpha"},
}};
constexpr std::span<const Named<Protocol>> names_of(Protocol) { return kProtocolNames; }

inline constexpr long long kDefaultTcpPort = 8080;

struct LedConfig {
  Kind kind = Kind::none;            // led_type; a type outside the set acts as none
  std::string serial_port;           // led_port: device name, e.g. "/dev/ttyUSB0"
  std::string ip;                    // led_ip: IPv4 or IPv6 literal or host name, as entered
  long long port = kDefaultTcpPort;  // led_port_num: as entered, not range-checked
  std::string color = "white";       // text_color: sent with every HTTP message
};

// How the last delivery went, for the "LED Settings" box.
struct DeliveryStatus {
  bool attempted = false;
  bool ok = false;
  std::string error;                           // when it failed
  std::chrono::system_clock::time_point at{};  // when it ended
};

// "network" and "android" behave the same on the wire.
constexpr bool is_network_kind(Kind kind) { return kind == Kind::network || kind == Kind::android; }

}  // namespace orv::led
