#pragma once
// Reading what lies behind the strip on X11. The screen itself shows the
// strip, so the picture is taken from what X keeps of the desktop underneath:
// the root window's wallpaper pixmap (_XROOTPMAP_ID or ESETROOT_PMAP_ID, the
// X11 convention for pseudo-transparency) when one is set; otherwise the root
// window's own background and the windows stacked below the strip, each read
// from its own contents. X keeps a window's contents where another window
// covers it only while the window is redirected: by a compositing manager, or
// by a desktop::KeptWindowContents (made here too).
#include <optional>
#include <string>

#include "images/picture.hpp"
#include "tk/interp.hpp"

namespace tk::x11 {

// An RGB picture of the rectangle (x, y, width, height) in screen
// coordinates, exactly that size, as it lies behind the toplevel `behind`
// (a Tk path such as "."):
//  - with a wallpaper pixmap, that pixmap's part of the rectangle;
//  - otherwise the root window's background with every mapped top-level
//    window stacked below `behind` painted over it in stacking order, each
//    from its own contents. That needs the contents kept (`contents_kept`: a
//    KeptWindowContents is active, or a compositing manager runs); without
//    them what lies behind cannot be read, and there is no picture.
// With `behind` empty, or not mapped, the screen as it shows now.
// Parts beyond the screen (or the wallpaper) come back black. Nothing when
// the display cannot be read or is not a 32-bit TrueColor screen. X errors
// (a window that goes away meanwhile) never end the process.
std::optional<orv::images::Rgb> capture_rect(Interp& tk, int x, int y, int width, int height,
                                             const std::string& behind = "", bool contents_kept = false);

}  // namespace tk::x11
