#pragma once
// What lies behind the strip in the effects tests, made with Xlib on the test
// display: a wallpaper pixmap named on the root window, and plain windows of
// one colour. Each undoes itself when it goes.
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "support/display.hpp"

namespace orv::test {

// Deletes _XROOTPMAP_ID and ESETROOT_PMAP_ID, so that no wallpaper is set.
void clear_wallpaper();

// A wallpaper pixmap of the screen's size in horizontal bands: each band
// starts at its `top` row and runs to the next band.
class Wallpaper {
 public:
  struct Band {
    int top;
    Pixel colour;
  };
  explicit Wallpaper(const std::vector<Band>& bands);
  ~Wallpaper();
  Wallpaper(const Wallpaper&) = delete;
  Wallpaper& operator=(const Wallpaper&) = delete;

 private:
  Display* d_ = nullptr;
  Pixmap pixmap_ = 0;
};

// A borderless window of one colour at the bottom of the stack. With
// `keep_contents` it has backing store, so X keeps what it shows where
// another window covers it, as a compositing manager would.
class SolidWindow {
 public:
  SolidWindow(int x, int y, int width, int height, Pixel colour, bool keep_contents);
  ~SolidWindow();
  SolidWindow(const SolidWindow&) = delete;
  SolidWindow& operator=(const SolidWindow&) = delete;

 private:
  Display* d_ = nullptr;
  Window w_ = 0;
};

// "hsetroot" with these arguments, to its end; its exit status.
int hsetroot(const std::vector<std::string>& args);

}  // namespace orv::test
