// The picture of the desktop behind the strip, and its refresh after a drag.
#include "effects/backgrounds.hpp"
#include "effects/effects.hpp"
#include "ticker/text_ticker.hpp"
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
  kept_contents_ = std::make_unique<tk::desktop::KeptWindowContents>(t_.tk);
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
    x = t_.tk.call({"winfo", "rootx", t_.root}).as_int();
    y = t_.tk.call({"winfo", "rooty", t_.root}).as_int();
    W = t_.tk.screen_width();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const int H = t_.ticker_height;
  for (int attempt = 0; attempt < kCaptureAttempts; ++attempt) {
    if (auto picture = capture_once(x, y, W, H)) return picture;
  }
  return std::nullopt;
}

void Effects::update_live_background() {
  if (!t_.gaussian_blur_enabled || !blur_background_id) return;
  if (live_refresh_pending) return;
  live_refresh_pending = true;
  try {
    if (auto capture = capture_background()) {
      images::Rgba picture =
          effects::blurred_background(*capture, t_.gaussian_blur_radius, hex_to_rgb(t_.bg_color));
      // The new picture goes into the photo the item shows (the two are made
      // together); Tk redraws it.
      if (blur_background_image) blur_background_image->put(picture);
    }
  } catch (const std::exception&) {
    // The previous picture stays.
  }
  live_refresh_pending = false;
}

}  // namespace orv
