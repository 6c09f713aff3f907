#pragma once
// The 28 settings, declared once. Each row: the key (which is also the field's
// name), the C++ type, the default, and what a load that lacks the key falls
// back to (Current: the field keeps its value; Default: the default above).
// The reader, the writer and the defaults are all generated from this table;
// the writer emits the rows in this order.
#include <optional>
#include <string>

namespace orv {

struct ScrollPosition {
  long long x = 0;
  long long y = 0;
  bool operator==(const ScrollPosition&) const = default;
};

using OptString = std::optional<std::string>;

#define ORVANTA_SETTINGS(X)                                          \
  X(text_content, std::string, "WELCOME TO KV-9", Current)           \
  X(font_family, std::string, "Helvetica", Current)                  \
  X(font_size, int, 24, Current)                                     \
  X(font_style, std::string, "normal", Current)                      \
  X(text_color, std::string, "white", Current)                       \
  X(bg_color, std::string, "black", Current)                         \
  X(scroll_speed, int, 10, Current)                                  \
  X(logo_path, OptString, std::nullopt, Default)                     \
  X(scroll_position, ScrollPosition, (ScrollPosition{0, 0}), Default) \
  X(transparency_enabled, bool, false, Default)                      \
  X(transparency_level, double, 0.85, Default)                       \
  X(gaussian_blur_enabled, bool, false, Default)                     \
  X(gaussian_blur_radius, int, 5, Default)                           \
  X(color_blend_enabled, bool, false, Default)                       \
  X(color_blend_mode, std::string, "gradient", Default)              \
  X(blend_color1, std::string, "#1a1a2e", Default)                   \
  X(blend_color2, std::string, "#2d2d44", Default)                   \
  X(text_direction, std::string, "left", Default)                    \
  X(logo_animation_enabled, bool, true, Default)                     \
  X(logo_animation_mode, std::string, "upward_scroll", Default)      \
  X(logo_animation_interval, int, 30000, Default)                    \
  X(canvas_border_enabled, bool, true, Default)                      \
  X(loaded_text_file_path, OptString, std::nullopt, Default)         \
  X(led_enabled, bool, false, Default)                               \
  X(led_type, std::string, "none", Default)                          \
  X(led_port, OptString, std::nullopt, Default)                      \
  X(led_ip, OptString, std::nullopt, Default)                        \
  X(led_port_num, int, 8080, Default)

// The saved part of the ticker state, every field at its default.
struct Settings {
#define ORVANTA_SETTING_FIELD(name, type, def, fallback) type name = def;
  ORVANTA_SETTINGS(ORVANTA_SETTING_FIELD)
#undef ORVANTA_SETTING_FIELD
};

}  // namespace orv
