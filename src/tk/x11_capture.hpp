#pragma once
// Reading what lies behind the strip on X11. The desktop picture is taken
// from the root window's wallpaper pixmap (_XROOTPMAP_ID or ESETROOT_PMAP_ID,
// the X11 convention for pseudo-transparency) when one is set, since the
// screen itself shows the strip; otherwise from the screen.
#include <optional>

#include "images/picture.hpp"
#include "tk/interp.hpp"

namespace tk::x11 {

// An RGB picture of the rectangle (x, y, width, height) in screen
// coordinates, exactly that size: parts beyond the screen (or the wallpaper)
// come back black. Nothing when the display cannot be read or is not a
// 32-bit TrueColor screen. X errors never end the process.
std::optional<orv::images::Rgb> capture_rect(Interp& tk, int x, int y, int width, int height);

// The wallpaper pixmap named on the root window, or 0.
unsigned long wallpaper_pixmap(Interp& tk);

}  // namespace tk::x11
