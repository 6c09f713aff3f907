#pragma once
// X11 facts the toolkit does not cover for an override-redirect strip:
// keyboard focus, and staying above foreign windows.
#include <functional>
#include <memory>
#include <string>

#include "tk/interp.hpp"

union _XEvent;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for XEvent

namespace tk::x11 {

// Gives the X keyboard focus to a toplevel's wrapper window. `focus -force`
// does not reach an override-redirect toplevel; XSetInputFocus does.
// Silently does nothing when the window is not mapped.
void focus_toplevel(Interp& tk, const std::string& path);

// Hands the X keyboard focus back when it falls to nowhere (None, PointerRoot
// or the root window) out of one of our windows, as a window manager would:
// to the window of ours that got it last while that is still shown, else to
// `home` (the strip). Without a window manager nothing else does it. A
// closed dialog leaves the focus at the root; Tk, finding the pointer in one
// of its windows then, claims the focus for itself without X knowing, and at
// its next Leave event (the tear-down of a menu makes one) throws the X focus
// to PointerRoot, away from the dialog that the menu has just opened, so that
// Escape over the strip would close the strip. A focus that goes to any real
// window is left alone. UI thread only; destroying the keeper removes its
// event handler.
class FocusKeeper {
 public:
  FocusKeeper(Interp& tk, std::string home);
  ~FocusKeeper();
  FocusKeeper(const FocusKeeper&) = delete;
  FocusKeeper& operator=(const FocusKeeper&) = delete;

  struct State;  // opaque: the X side

 private:
  std::unique_ptr<State> state_;
};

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
