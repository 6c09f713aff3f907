#pragma once
// What lies behind the strip in the effects tests, made with Xlib on the test
// display: a wallpaper pixmap named on the root window, and plain windows of
// one colour. Each undoes itself when it goes.
#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>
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

// A window as an ordinary program makes it: no background of its own, and an
// owner (a thread with its own connection) that paints it in equal vertical
// bands of `bands` whenever X asks (Expose), `delay_ms` after being asked (a
// busy program). Mapped at the bottom of the stack.
class PaintedWindow {
 public:
  PaintedWindow(int x, int y, int width, int height, std::vector<Pixel> bands, int delay_ms = 0);
  ~PaintedWindow();
  PaintedWindow(const PaintedWindow&) = delete;
  PaintedWindow& operator=(const PaintedWindow&) = delete;
  Window id() const { return w_; }

 private:
  void paint();
  Display* d_ = nullptr;
  Window w_ = 0;
  int width_, height_;
  std::vector<Pixel> bands_;
  std::atomic<bool> stop_{false};
  std::thread owner_;
};

// Whether the X server keeps `w`'s contents apart from the screen (the window
// is redirected), as another client sees it.
bool contents_kept(Window w);

// "hsetroot" / "xsetroot" with these arguments, to its end; its exit status.
int hsetroot(const std::vector<std::string>& args);
int xsetroot(const std::vector<std::string>& args);

}  // namespace orv::test
