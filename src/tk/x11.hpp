#pragma once
// X11 facts the toolkit does not cover for an override-redirect strip:
// keyboard focus, and staying above foreign windows.
#include <functional>
#include <string>

#include "tk/interp.hpp"

union _XEvent;

namespace tk::x11 {

// Gives the X keyboard focus to a toplevel's wrapper window. `focus -force`
// does not reach an override-redirect toplevel; XSetInputFocus does.
// Silently does nothing when the window is not mapped.
void focus_toplevel(Interp& tk, const std::string& path);

// What lies above a toplevel among the screen's top-level windows. Our own
// menus and dialogs never count.
enum class Cover {
  none,         // no foreign window overlaps it from above (or it is not mapped)
  foreign,      // a foreign window above overlaps it
  full_screen,  // a foreign window above covers the whole screen, or a whole
                // monitor that the toplevel shows on: a screen locker, a
                // full-screen video
};
Cover cover_of(Interp& tk, const std::string& path);

// Calls `changed` whenever a top-level window of the screen is mapped,
// unmapped, moved, resized or restacked, for as long as it lives. Unlike <Visibility>, this
// also works where windows are redirected (a compositing manager, or the
// blurred background keeping window contents), which report every window as
// unobscured. `changed` runs on the UI thread from the event loop; it should
// only schedule work.
class StackWatch {
 public:
  StackWatch(Interp& tk, std::function<void()> changed);
  ~StackWatch();
  StackWatch(const StackWatch&) = delete;
  StackWatch& operator=(const StackWatch&) = delete;

 private:
  friend int stack_event(void* data, _XEvent* event);
  Interp& tk_;
  std::function<void()> changed_;
  void* display_ = nullptr;  // Display*
  unsigned long root_ = 0;
  long old_mask_ = 0;
};

}  // namespace tk::x11
