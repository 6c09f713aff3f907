/*
 * Pure arithmetic that turns font size, screen width, logo box and direction into the strip's
 * height, the text's start position and each tick's moves. Nothing here keeps state or calls the
 * toolkit: the ticker passes in current measurements and applies the results itself. A pass begins
 * at anchor_point; after that, plan_scroll_tick is fed the text's present box on every tick and
 * decides between a step and a wrap.
 */
#include "ticker/layout_rules.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

namespace orv::layout {

int ticker_height_for(int font_size) {
  // A pixel size (negative) asks for letters that tall: the strip grows with
  // its magnitude as with a point size. In 64 bits: the largest int times 1.3,
  // and the magnitude of the smallest int, do not fit an int.
  const long long size = font_size < 0 ? -static_cast<long long>(font_size) : font_size;
  if (size <= 30) return static_cast<int>(std::max<long long>(size + kHeightPadding, kMinHeight));
  // The fraction is cut off before the padding is added: 51 gives 66.3, then 66, then 86.
  const double factor = size <= 50 ? 1.2 : 1.3;
  const long long height = static_cast<long long>(static_cast<double>(size) * factor) + kHeightPadding;
  return static_cast<int>(std::min<long long>(height, std::numeric_limits<int>::max()));
}

int ticker_height_for(int font_size, int line_space) {
  const int tabled = ticker_height_for(font_size);
  // An unusable line space falls back to the tabled height; the upper bound keeps the sum below
  // within an int.
  if (line_space <= 0 || line_space > std::numeric_limits<int>::max() / 2) return tabled;
  // A line space of 100 takes the shadow's 3 (100 / 50 is only 2) and needs 106; 200 takes 4 and
  // needs 208.
  const int margin = std::max(kShadowOffset, line_space / kOvershootShare);
  return std::max(tabled, line_space + 2 * margin);
}

namespace {
// Plain division rounds toward zero; this rounds down, so -3 gives -2, not -1.
int floor_half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
}  // namespace

int text_center_x(int screen_width, int logo_x, int logo_width) {
  int logo_end = logo_width > 0 ? logo_x + logo_width : 0;
  int available = screen_width - logo_end;
  // With a logo from 10 to 100 on a 1000 pixel screen, 900 remain and the centre is 550. Without
  // room beside the logo, the whole screen's middle serves.
  if (available > 0) return logo_end + available / 2;
  return floor_half(screen_width);
}

bool is_vertical(std::optional<Direction> direction) {
  return direction == Direction::up || direction == Direction::down;
}

AnchorPoint anchor_point(std::optional<Direction> direction, int screen_width, int height, int center_x) {
  const int half = floor_half(height);
  if (!direction) return {"w", {0, double(half)}};
  switch (*direction) {
    // Anchored by its left edge at the screen's right edge, the text enters from outside.
    case Direction::left: return {"w", {double(screen_width), double(half)}};
    case Direction::right: return {"w", {0, double(half)}};
    case Direction::up: return {"center", {double(center_x), double(height)}};
    case Direction::down: return {"center", {double(center_x), 0}};
  }
  return {"w", {0, double(half)}};
}

std::string shadow_color(const std::string& bg_color) {
  std::string lower = bg_color;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "black" || lower == "#000000" || lower == "#000") return "#333333";
  return "#000000";
}

TickPlan plan_scroll_tick(std::optional<Direction> direction, const Box& box, int screen_width, int height,
                          int center_x, double text_y) {
  TickPlan plan;
  const double half = floor_half(height);
  const double cx = center_x;
  const int s = kShadowOffset;
  if (direction == Direction::left) {
    if (box.x2 < 0) {
      plan.text_to = Point{double(screen_width), half};
      plan.shadow_to = Point{double(screen_width + s), half + s};
    }
    // Also applies on the tick that wraps, so the text ends that tick at screen_width - 1.
    plan.dx = -1;
  } else if (direction == Direction::right) {
    if (box.x1 > screen_width) {
      plan.text_to = Point{0, half};
      plan.shadow_to = Point{double(s), half + s};
    }
    plan.dx = 1;
  } else if (direction == Direction::up) {
    if (box.y2 < 0) {
      plan.text_to = Point{cx, double(height)};
      plan.shadow_to = Point{cx + s, double(height + s)};
    } else {
      // Vertical steps are absolute placements and leave dx and dy at 0, so x returns to the
      // current centre on every tick.
      plan.text_to = Point{cx, text_y - 1};
      plan.shadow_to = Point{cx + s, text_y - 1 + s};
    }
  } else if (direction == Direction::down) {
    if (box.y1 > height) {
      plan.text_to = Point{cx, 0};
      plan.shadow_to = Point{cx + s, double(s)};
    } else {
      plan.text_to = Point{cx, text_y + 1};
      plan.shadow_to = Point{cx + s, text_y + 1 + s};
    }
  }
  return plan;
}

}  // namespace orv::layout
