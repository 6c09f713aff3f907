#pragma once
// The messages of the device protocols, as their firmware documents them:
// pure functions over plain values. Texts come in as UTF-8.
//
// - WLED (JSON API): POST /json/state; the text is the first segment's name
//   ("n"), shown by the "Scrolling Text" effect ("fx") in the segment's first
//   colour ("col"). GET /json gives the effect list, the state and the chip.
// - AWTRIX 3 (HTTP API): POST /api/custom?name=orvanta with "text" and
//   "color"; an empty body removes the app.
// - Alpha sign protocol: a "write TEXT file" packet to every sign.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::led {

struct Rgb {
  int r = 255, g = 255, b = 255;
  bool operator==(const Rgb&) const = default;
};

// The longest prefix of `text` of at most `limit` bytes that ends at a
// character boundary (a broken sequence counts as one character per byte).
std::string_view cut_utf8(std::string_view text, size_t limit);

// --- WLED ---------------------------------------------------------------

inline constexpr const char* kWledStatePath = "/json/state";
inline constexpr const char* kWledInfoPath = "/json";
inline constexpr const char* kWledScrollingText = "Scrolling Text";
inline constexpr int kWledScrollingTextId = 122;  // FX_MODE_2DSCROLLTEXT, when the list cannot tell
// The longest segment name the firmware keeps (WLED_MAX_SEGNAME_LEN): 32
// bytes on an ESP8266, 64 on the ESP32 family.
inline constexpr size_t kWledNameLimitEsp8266 = 32;
inline constexpr size_t kWledNameLimitEsp32 = 64;

// What GET /json tells about a device.
struct WledDevice {
  int effect = kWledScrollingTextId;   // the index of "Scrolling Text" in "effects"
  std::optional<int> previous_effect;  // the first segment's "fx" before ours
  size_t name_limit = kWledNameLimitEsp8266;
  bool operator==(const WledDevice&) const = default;
};
// From the body of GET /json. Parts that are missing or of the wrong kind
// keep their defaults (the smaller name limit, the known effect id); a body
// that is no JSON object gives the defaults.
WledDevice wled_device(std::string_view json_reply);

// {"seg":[{"id":0,"n":name,"fx":effect,"col":[[r,g,b]]}]}; `name` already cut.
std::string wled_state_body(std::string_view name, Rgb color, int effect);
// Clearing: the name emptied and the effect set back (when it is known).
std::string wled_clear_body(std::optional<int> previous_effect);

// --- AWTRIX 3 -------------------------------------------------------------

inline constexpr const char* kAwtrixAppPath = "/api/custom?name=orvanta";
// {"text":text,"color":"#RRGGBB"}; an empty text gives the empty body that
// removes the app.
std::string awtrix_body(std::string_view text, Rgb color);

// --- Alpha sign protocol ----------------------------------------------------

// The text in the sign's character set: printable ASCII stays; a control
// character (line breaks, tabs) becomes a space; any other character (DEL,
// non-ASCII, a broken sequence) becomes one "?".
std::string alpha_text(std::string_view utf8);
// The most characters a message carries; a longer text is cut.
inline constexpr size_t kAlphaMaxChars = 1000;

// The packet that writes `sign_text` (already in the sign's set) to TEXT file
// "A" of all signs, rotating: five NULs (for the sign's baud detection), SOH,
// type "Z" (all), address "00" (broadcast), STX, command "A" (write TEXT),
// label "A", ESC, position " " (middle line), mode "a" (rotate), the text,
// ETX, the checksum (four upper-case hex digits of the 16-bit sum of the bytes
// from STX to ETX), EOT.
std::string alpha_frame(std::string_view sign_text);

}  // namespace orv::led
