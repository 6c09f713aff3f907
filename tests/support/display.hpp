#pragma once
// A virtual X display for GUI and end-to-end tests: one Xvfb per test
// process, started on first use on a free display number, DISPLAY set for the
// process and its children.
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

namespace orv::test {

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 720;

// Starts Xvfb (once) and returns its DISPLAY string; with ORVANTA_TEST_DISPLAY
// set, uses that display instead (of whatever size it has).
const std::string& ensure_display();

// For tests that change the screen's size with `xrandr --fb`: the display
// started afterwards has room for up to max_width x max_height (Xvfb cannot
// grow past the size it started at), and starts at kScreenWidth x
// kScreenHeight all the same. Call it before the first ensure_display; false
// when the display is given (ORVANTA_TEST_DISPLAY) or already started.
bool reserve_screen_size(int max_width, int max_height);

struct Pixel {
  int r = 0, g = 0, b = 0;
  bool operator==(const Pixel&) const = default;
};

// Each channel of a within `tolerance` of b's.
inline bool near(Pixel a, Pixel b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// A picture of the whole screen, read with XGetImage.
class Screenshot {
 public:
  Screenshot();
  int width() const { return width_; }
  int height() const { return height_; }
  Pixel at(int x, int y) const;
  // Count of pixels in the rectangle for which pred holds.
  template <typename Pred>
  int count(int x0, int y0, int x1, int y1, Pred pred) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (pred(at(x, y))) ++n;
    return n;
  }

 private:
  int width_ = 0, height_ = 0;
  std::basic_string<uint8_t> rgb_;
};

}  // namespace orv::test
