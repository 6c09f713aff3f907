// The picture of the desktop behind the strip, and its refresh after a drag.
#include "effects/backgrounds.hpp"
#include "effects/effects.hpp"
#include "util/capabilities.hpp"

namespace orv {

namespace {
constexpr int kCaptureAttempts = 2;
// How long the owners of windows that the strip covered get to paint them
// again once their contents are kept.
constexpr int kRepaintDelayMs = 250;
}  // namespace

void Effects::keep_window_contents(bool keep) {
  // Without the capture facility nothing would read them.
  if (!keep || !capabilities().WINDOWS_API_AVAILABLE) {
    repaint_refresh_.cancel();
    kept_contents_.reset();
    return;
  }
  if (kept_contents_) return;
  kept_contents_ = std::make_unique<tk::desktop::KeptWindowContents>(strip_.tk);
  // What the strip covered until now is painted anew by the windows' owners,
  // after this first picture: take it again once they are done.
  if (kept_contents_->active()) repaint_refresh_.start(kRepaintDelayMs, [this] { update_live_background(); });
}

std::optional<images::Rgb> Effects::capture_once(int x, int y, int w, int h) {
  try {
    auto picture = capture_attempt ? capture_attempt(x, y, w, h) : std::nullopt;
    if (picture && picture->width == w && picture->height == h &&
        picture->pixels.size() == static_cast<size_t>(w) * h * 3)
      return picture;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<images::Rgb> Effects::capture_background() {
  if (!capabilities().WINDOWS_API_AVAILABLE) return std::nullopt;
  int x = 0, y = 0, W = 0;
  try {
    // The rectangle as it stands, also where it reaches beyond the screen.
    x = strip_.tk.call({"winfo", "rootx", strip_.root}).as_int();
    y = strip_.tk.call({"winfo", "rooty", strip_.root}).as_int();
    W = strip_.tk.screen_width();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const int H = strip_.height();
  for (int attempt = 0; attempt < kCaptureAttempts; ++attempt) {
    if (auto picture = capture_once(x, y, W, H)) return picture;
  }
  return std::nullopt;
}

void Effects::update_live_background() {
  if (!s_.gaussian_blur_enabled || !blur_background_id_) return;
  if (live_refresh_pending_) return;
  live_refresh_pending_ = true;
  try {
    if (auto capture = capture_background()) {
      images::Rgba picture = effects::blurred_background(*capture, s_.gaussian_blur_radius, hex_to_rgb(look_.bg_color));
      // The new picture goes into the photo the item shows (the two are made
      // together); Tk redraws it.
      if (blur_background_image_) blur_background_image_->put(picture);
    }
  } catch (const std::exception&) {
    // The previous picture stays.
  }
  live_refresh_pending_ = false;
}

}  // namespace orv
