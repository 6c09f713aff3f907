// The loss of the X server's connection. Xlib calls its I/O error handler
// once the connection is gone and ends the process when the handler returns;
// the display is unusable from then on, so the handler saves what needs no
// display and ends the process itself.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

#include "tk/session_end.hpp"

namespace tk {
namespace {

std::function<void()>& saver() {
  static std::function<void()> f;
  return f;
}

int on_io_error(Display* display) {
  // Xlib's own words for it.
  std::fprintf(stderr, "X connection to %s broken (explicit kill or server shutdown).\n", DisplayString(display));
  std::function<void()> save = std::move(saver());
  saver() = nullptr;
  if (save) {
    try {
      save();
    } catch (...) {
      // The save reports its own failures; nothing may leave into Xlib.
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // Not exit(): its handlers would reach for the display again.
  _exit(0);
}

}  // namespace

void on_display_lost(std::function<void()> save) {
  saver() = std::move(save);
  XSetIOErrorHandler(saver() ? on_io_error : nullptr);
}

}  // namespace tk
