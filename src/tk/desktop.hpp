#pragma once
// What the strip needs from the desktop beyond Tk's own commands: keyboard
// focus for a borderless window, staying above other programs' windows, and
// a picture of the screen. One implementation per window system, chosen by
// the build (x11_desktop.cpp, win32_desktop.cpp); callers do not know which.
#include <optional>
#include <string>

#include "images/picture.hpp"
#include "tk/interp.hpp"

namespace tk::desktop {

// A rectangle of the screen, in screen coordinates.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Area&) const = default;
};

// The primary monitor: the "screen" whose full width the strip spans, at
// whose top edge it stands, and on which dialogs are centred. On Windows,
// Tk's screen is the primary monitor already. On X11 the screen is every
// monitor side by side: the monitor that XRandR marks primary (or else its
// first), and the whole screen when XRandR knows no monitor. Read afresh at
// most once a second, so that a change of monitors is followed.
Area primary_monitor(Interp& tk);

// Gives the keyboard focus to the toplevel `path`, also when it is a
// borderless (override-redirect) window. Silently does nothing when the window
// is not mapped.
void focus_toplevel(Interp& tk, const std::string& path);

// True when a window of another program covers the toplevel `path` although
// the strip asked to stay on top, so that it has to be raised again. Our own
// menus and dialogs never count. Always false where the window system keeps
// -topmost windows above others by itself.
bool covered_by_foreign_window(Interp& tk, const std::string& path);

// Whether the screen can be captured here (the capture functions exist and
// the screen's pixel layout is one the capture understands). Probed once at
// start-up, before any window exists.
bool capture_available();

// One attempt at an RGB picture of the rectangle (x, y, width, height) in
// screen coordinates, the strip being the toplevel `behind`. Nothing when the
// attempt fails. Never throws.
std::optional<orv::images::Rgb> capture_rect(Interp& tk, int x, int y, int width, int height,
                                             const std::string& behind);

}  // namespace tk::desktop
