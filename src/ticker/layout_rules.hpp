#pragma once
// The strip's layout rules as plain functions: the height rule, the centre
// rule, anchor points, the shadow colour and the scroll tick's moves.
#include <optional>
#include <string>

#include "ticker/direction.hpp"
#include "util/numeric.hpp"

namespace orv::layout {

inline constexpr int kShadowOffset = 3;
inline constexpr int kHeightPadding = 20;
inline constexpr int kMinHeight = 60;
inline constexpr int kHeightTolerance = 5;  // re-layout only beyond this change

// Font sizes the strip is drawn with: -kMaxFontSize to kMaxFontSize (points,
// or pixels when negative; 0 is the toolkit's default size). 400 points give
// a strip about 540 pixels high, half a full-HD screen, and a scroll step that still
// fits the fastest tick (bench/font_sizes.cpp). Beyond it the redraw of every
// step grows with the square of the size (84 ms at 800 points: the strip only
// draws), then takes seconds, and X fails to allocate the glyphs (50000 ends
// the program with BadAlloc). The prompt refuses other sizes and the settings
// reader ignores them.
inline constexpr int kMaxFontSize = 400;
constexpr bool font_size_allowed(int size) { return size >= -kMaxFontSize && size <= kMaxFontSize; }

// A double click makes the window this many times the strip's height.
inline constexpr double kExpandFactor = 1.5;
constexpr int expanded_height(int height) { return saturate_to_int(height * kExpandFactor); }

// The strip's height for a font size (negative sizes are pixel sizes, and
// give the height of the same positive size). Defined for every int; a result
// beyond the largest int is that int.
int ticker_height_for(int font_size);

// The strip's height for a font size whose font has `line_space` pixels from
// its ascent to its descent (the toolkit's line space, on which the text's
// line is centred): the tabled height, or, where a large font's letters need
// more than that leaves, the line space with a margin on each side: the
// shadow's offset, or where more, a share of the line space for the letters
// that reach a little past the font's ascent (round and pointed capitals
// overshoot the flat ones by one to two percent of the size); so that the
// text's and the shadow's capitals and descenders stand inside the strip.
inline constexpr int kOvershootShare = 50;
int ticker_height_for(int font_size, int line_space);

// x on which up/down text is centred: the middle of the area right of the logo.
int text_center_x(int screen_width, int logo_x, int logo_width);

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct AnchorPoint {
  std::string anchor;  // "w" or "center"
  Point text;          // the shadow stands kShadowOffset right and down
};

// Where the text stands at the start of a pass (h/2 rounded down). A
// direction outside the four (nullopt) stands still at (0, h/2), anchor w.
AnchorPoint anchor_point(std::optional<Direction> direction, int screen_width, int height, int center_x);
bool is_vertical(std::optional<Direction> direction);

// "#333333" on a black background ("black", "#000", "#000000" in any case),
// "#000000" on every other.
std::string shadow_color(const std::string& bg_color);

struct Box {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// One tick's moves: first place text and shadow (a wrap, or the vertical
// step), then move both by (dx, dy).
struct TickPlan {
  std::optional<Point> text_to;
  std::optional<Point> shadow_to;
  int dx = 0, dy = 0;
};

// `box` is the text item's bounding box, `text_y` its current y. A direction
// outside the four moves nothing.
TickPlan plan_scroll_tick(std::optional<Direction> direction, const Box& box, int screen_width, int height,
                          int center_x, double text_y);

}  // namespace orv::layout
