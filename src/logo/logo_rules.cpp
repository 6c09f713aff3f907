/*
 * Does the arithmetic for the logo's placement, spin and roll from sizes and frame numbers alone,
 * without touching the canvas. In a roll both copies move by the same eased fraction, so they stay
 * in step.
 */
#include "logo/logo_rules.hpp"

#include <cstdint>

namespace orv::logo {
namespace {
// Halves of pixel sizes round down.
int half_down(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
}  // namespace

int scaled_width(int source_width, int source_height, int height) {
  if (source_width <= 0 || source_height <= 0 || height <= 0) return 0;
  // In 64 bits: a 20000-pixel-wide source at a tall strip overflows int.
  return static_cast<int>(static_cast<int64_t>(height) * source_width / source_height);
}

Rect clip_rect(int logo_x, int padding, int width, int height) {
  return {logo_x - padding, 0, logo_x + width + padding, height};
}

int logo_area_width(int width, int padding) { return width + 2 * padding; }

std::optional<double> spin_angle(int step) {
  // The last step, a full 360 degrees, is still valid; the nullopt after it is what ends the turn
  // in run_spin_step.
  if (step < 0 || step > kSpinSteps) return std::nullopt;
  return step * (360.0 / kSpinSteps);
}

double roll_easing(int frame) {
  const double p = static_cast<double>(frame) / kRollFrames;
  // Fast at first, then slowing: halfway through the frames, 0.75 of the way is done.
  return 1.0 - (1.0 - p) * (1.0 - p);
}

double roll_incoming_start_y(int canvas_height, int logo_height) { return canvas_height + half_down(logo_height); }

RollFrame roll_frame(int frame, int canvas_height, int logo_height, double start_y, double target_y) {
  const double e = roll_easing(frame);
  const double start = roll_incoming_start_y(canvas_height, logo_height);
  const int half_h = half_down(canvas_height);
  RollFrame r;
  // With canvas 60 and logo 40 the copy goes from 80 to 30, and at e = 0.75 it is at 42.5.
  r.incoming_y = start - (start - half_h) * e;
  r.outgoing_y = start_y - (start_y - target_y) * e;
  r.remove_outgoing = static_cast<double>(frame) / kRollFrames >= kRollRemoveAt;
  return r;
}

}  // namespace orv::logo
