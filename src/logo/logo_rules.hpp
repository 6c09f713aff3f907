#pragma once
// The logo's rules as plain functions: its scaled size, the clip rectangle,
// the spin's angles and the roll's positions frame by frame.
#include <optional>

namespace orv::logo {

inline constexpr int kLogoX = 5;         // left edge of a placed logo
inline constexpr int kLogoPadding = 20;  // the clip rectangle's margin on each side

inline constexpr int kSpinSteps = 60;  // 61 frames: 0, 6, ... 360 degrees
inline constexpr int kSpinFrameMs = 15;

inline constexpr int kRollFrames = 180;  // 3000 ms at 60 frames per second
inline constexpr int kRollFrameMs = 16;
inline constexpr double kRollRemoveAt = 0.95;  // the outgoing copy goes at this progress

// The logo's width at `height`: height * w / h, truncated toward zero. 0 for
// an empty source.
int scaled_width(int source_width, int source_height, int height);

struct Rect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Rect&) const = default;
};

// The clip rectangle behind a logo of `width` at logo_x in a canvas `height`
// high: (logo_x - padding, 0) to (logo_x + width + padding, height).
Rect clip_rect(int logo_x, int padding, int width, int height);

// logo_x + scaled width + twice the padding: what the centre rule reads.
int logo_area_width(int width, int padding);

// The spin's angle at step k (clockwise, degrees), or nullopt once k is past
// the last step and the spin ends.
std::optional<double> spin_angle(int step);

// Ease-out quadratic at frame f of the roll: 1 - (1 - p)^2, p = f / 180.
double roll_easing(int frame);

// Where the roll's copies stand at frame f (0 <= f < 180), in a canvas H high
// with a logo L high; y is the centre of an anchor-w image item. The outgoing
// copy travels from start_y to target_y (start_y - (H + L) when the
// transition began).
struct RollFrame {
  double incoming_y = 0;         // rises from H + L/2 to H/2
  double outgoing_y = 0;         // start_y - (start_y - target_y) * e
  bool remove_outgoing = false;  // p >= 0.95: the outgoing copy is deleted now
};
RollFrame roll_frame(int frame, int canvas_height, int logo_height, double start_y, double target_y);

// Where the incoming copy is created: its top edge on the canvas's bottom edge.
double roll_incoming_start_y(int canvas_height, int logo_height);

}  // namespace orv::logo
