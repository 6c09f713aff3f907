#pragma once
// X11 facts the toolkit does not cover for an override-redirect strip:
// keyboard focus, and staying above foreign windows.
#include <string>

#include "tk/interp.hpp"

namespace tk::x11 {

// Gives the X keyboard focus to a toplevel's wrapper window. `focus -force`
// does not reach an override-redirect toplevel; XSetInputFocus does.
// Silently does nothing when the window is not mapped.
void focus_toplevel(Interp& tk, const std::string& path);

// True when a window that is not one of ours is mapped above the toplevel and
// overlaps it. Our own menus and dialogs never count.
bool covered_by_foreign_window(Interp& tk, const std::string& path);

}  // namespace tk::x11
