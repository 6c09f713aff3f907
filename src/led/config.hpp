#pragma once
// Where the LED output goes: the ticker's LED fields and text colour, copied
// into a plain value that the UI thread hands to the link with every call.
#include <string>

namespace orv::led {

// The kinds of display, as the settings store them in `led_type`.
inline constexpr const char* kKindNone = "none";
inline constexpr const char* kKindSerial = "serial";
inline constexpr const char* kKindNetwork = "network";
inline constexpr const char* kKindAndroid = "android";

inline constexpr long long kDefaultTcpPort = 8080;

struct LedConfig {
  std::string type = kKindNone;  // led_type: "none", "serial", "network", "android" (others act as "none")
  std::string serial_port;       // led_port: device name, e.g. "/dev/ttyUSB0"
  std::string ip;                // led_ip: IPv4 or IPv6 literal or host name, as entered
  long long port = kDefaultTcpPort;  // led_port_num: as entered, not range-checked
  std::string color = "white";   // text_color: sent with every HTTP message
};

// "network" and "android" behave the same on the wire.
inline bool is_network_kind(const std::string& type) {
  return type == kKindNetwork || type == kKindAndroid;
}

}  // namespace orv::led
