#pragma once
// X11 facts the toolkit does not cover for an override-redirect strip:
// keyboard focus, and staying above foreign windows.
#include <memory>
#include <string>

#include "tk/desktop.hpp"
#include "tk/interp.hpp"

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

// What lies above a toplevel among the screen's top-level windows (see
// desktop::cover_of).
using desktop::Cover;
Cover cover_of(Interp& tk, const std::string& path);

}  // namespace tk::x11
