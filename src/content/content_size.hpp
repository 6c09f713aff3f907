#pragma once
// How high the strip must be to show a content item, and the largest size an
// image is shown at. Pure rules: the two facts that need files (an icon's
// height, an RTF report's line count) come from the caller.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "content/content_item.hpp"

namespace orv::content {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// What the size rule needs to know about files. Neither function may throw.
struct ContentMeasures {
  // The icon file's height in pixels; no value when it does not open.
  std::function<std::optional<int>(const std::string& path)> icon_height;
  // The number of lines of an RTF report's text; 0 when it gives no text.
  std::function<size_t(const std::string& path)> rtf_line_count;
  // The height of a marker's text as drawn (all its lines, in its own bold
  // font); no value when it is not known.
  std::function<std::optional<int>(const ContentItem& marker)> marker_text_height;
  // The height of an RTF report's lines as drawn (those shown, in the
  // ticker's font); no value when it is not known.
  std::function<std::optional<int>(const ContentItem& report)> rtf_text_height;
};

// calculate_content_size: the strip's height for the item, never below
// user_selected_height; `font_size` is the ticker's own.
// - "image": the smaller of max_width * height / width (rounded down) and
//   max_height, + 40; max_height + 40 when width is 0. Absent members count
//   max_height as 200, max_width as the screen width - 100 (0 on a screen
//   narrower than that), and width and height as max_width and max_height
//   (as counted).
// - "image" report: the same, with a max_height of 300 when absent.
// - "rtf" report: lines * (font_size + 10) + 40, and never lower than its
//   drawn lines + 40, where that is known; 400 without text.
// - "pdf" report: 400.
// - "text_with_icon", "marker": the icon's height + the text's height + 60
//   when the icon opens, else the text's height + 40. The text's height is
//   font_size for a text with an icon (it shows in the ticker's font); for a
//   marker, the item's own font size (absent: font_size; within the bounds
//   of shown_font_size) for its first line
//   and that + 10 for each further one; and a marker's strip is never lower
//   than its drawn text, where that is known.
// Worked out in 64 bits; a result beyond int's range is cut to INT_MAX.
int calculate_content_size(const ContentItem& item, ScreenSize screen, int user_selected_height, int font_size,
                           const ContentMeasures& measures);

// The font size an item is drawn and measured in: its own (absent: the
// ticker's `font_size`), within the bounds the settings allow
// (layout::kMaxFontSize either way). The queue file keeps what it says.
int shown_font_size(const std::optional<int>& own, int font_size);

// The tallest the strip grows for any item: half the screen's height + 40,
// the room an image of the largest size allowed takes.
int content_height_limit(ScreenSize screen);

// The number of lines a text is drawn in: one more than its line breaks.
int64_t line_count(const std::string& text);

// The largest size an image of width x height is shown at on this screen:
// max_width the smaller of width and the screen width - 100, max_height the
// smaller of height and half the screen height (rounded down); never
// negative.
struct ImageLimits {
  int max_width = 0;
  int max_height = 0;
  bool operator==(const ImageLimits&) const = default;
};
ImageLimits image_limits(int width, int height, ScreenSize screen);

}  // namespace orv::content
