#pragma once
// The 28 settings, declared once, in groups by the part of the program that
// writes them; each part is handed its own group (and reads another only as
// const). Each row: the position in the file (the writer emits the rows in
// that order), the key (which is also the field's name), the C++ type, the
// default, and what a load that lacks the key falls back to (Current: the
// field keeps its value; Default: the default above). The reader, the writer
// and the defaults are all generated from these tables.
#include <optional>
#include <string>

#include "effects/blend_mode.hpp"
#include "led/config.hpp"
#include "logo/logo_mode.hpp"
#include "ticker/direction.hpp"
#include "util/closed.hpp"

namespace orv {

struct ScrollPosition {
  long long x = 0;
  long long y = 0;
  bool operator==(const ScrollPosition&) const = default;
};

using OptString = std::optional<std::string>;

// The strip: its text and how it is drawn and moved. Written by the ticker,
// its menu and the appearance dialogs; read by every part.
#define ORVANTA_STRIP_SETTINGS(X)                                        \
  X(1, text_content, std::string, "WELCOME TO KV-9", Current)            \
  X(2, font_family, std::string, "Helvetica", Current)                   \
  X(3, font_size, int, 24, Current)                                      \
  X(4, font_style, std::string, "normal", Current)                       \
  X(5, text_color, std::string, "white", Current)                        \
  X(6, bg_color, std::string, "black", Current)                          \
  X(7, scroll_speed, int, 10, Current)                                   \
  X(9, scroll_position, ScrollPosition, (ScrollPosition{0, 0}), Default) \
  X(18, text_direction, Closed<Direction>, Direction::left, Default)     \
  X(22, canvas_border_enabled, bool, true, Default)

// The logo and its animations (Logo).
#define ORVANTA_LOGO_SETTINGS(X)                                                 \
  X(8, logo_path, OptString, std::nullopt, Default)                              \
  X(19, logo_animation_enabled, bool, true, Default)                             \
  X(20, logo_animation_mode, Closed<LogoMode>, LogoMode::upward_scroll, Default) \
  X(21, logo_animation_interval, int, 30000, Default)

// The visual effects (Effects).
#define ORVANTA_EFFECTS_SETTINGS(X)                                        \
  X(10, transparency_enabled, bool, false, Default)                        \
  X(11, transparency_level, double, 0.85, Default)                         \
  X(12, gaussian_blur_enabled, bool, false, Default)                       \
  X(13, gaussian_blur_radius, int, 5, Default)                             \
  X(14, color_blend_enabled, bool, false, Default)                         \
  X(15, color_blend_mode, Closed<BlendMode>, BlendMode::gradient, Default) \
  X(16, blend_color1, std::string, "#1a1a2e", Default)                     \
  X(17, blend_color2, std::string, "#2d2d44", Default)

// The followed text file (TextSource).
#define ORVANTA_TEXT_FILE_SETTINGS(X) X(23, loaded_text_file_path, OptString, std::nullopt, Default)

// The LED output (LedOutput).
#define ORVANTA_LED_SETTINGS(X)                                \
  X(24, led_enabled, bool, false, Default)                     \
  X(25, led_type, Closed<led::Kind>, led::Kind::none, Default) \
  X(26, led_port, OptString, std::nullopt, Default)            \
  X(27, led_ip, OptString, std::nullopt, Default)              \
  X(28, led_port_num, int, 8080, Default)

// Every group: its member in Settings, its type, its rows.
#define ORVANTA_SETTINGS_GROUPS(G)                           \
  G(strip, StripSettings, ORVANTA_STRIP_SETTINGS)            \
  G(logo, LogoSettings, ORVANTA_LOGO_SETTINGS)               \
  G(effects, EffectsSettings, ORVANTA_EFFECTS_SETTINGS)      \
  G(text_file, TextFileSettings, ORVANTA_TEXT_FILE_SETTINGS) \
  G(led, LedSettings, ORVANTA_LED_SETTINGS)

inline constexpr int kSettingsCount = 28;

#define ORVANTA_SETTING_FIELD(pos, name, type, def, fallback) type name = def;
#define ORVANTA_SETTINGS_GROUP(member, Type, ROWS) \
  struct Type {                                    \
    ROWS(ORVANTA_SETTING_FIELD)                    \
  };
ORVANTA_SETTINGS_GROUPS(ORVANTA_SETTINGS_GROUP)
#undef ORVANTA_SETTINGS_GROUP
#undef ORVANTA_SETTING_FIELD

// The saved part of the ticker state, every field at its default.
struct Settings {
#define ORVANTA_SETTINGS_MEMBER(member, Type, ROWS) Type member;
  ORVANTA_SETTINGS_GROUPS(ORVANTA_SETTINGS_MEMBER)
#undef ORVANTA_SETTINGS_MEMBER
};

}  // namespace orv
