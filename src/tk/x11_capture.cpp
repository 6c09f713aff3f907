#include "tk/x11_capture.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <tk.h>

#include <algorithm>
#include <vector>

#include "tk/x11_detail.hpp"

namespace tk::x11 {
namespace {

using detail::children_of;
using detail::ErrorTrap;
using detail::stack_place_of;

Display* display_of(Interp& tk) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  return main ? Tk_Display(main) : nullptr;
}

// Only the layout blue, green, red, unused (32 bits per pixel, 8 bits per
// channel) is understood.
bool screen_is_32bit_truecolor(Display* d) {
  int screen = DefaultScreen(d);
  Visual* v = DefaultVisual(d, screen);
  if (!v || v->c_class != TrueColor || v->red_mask != 0xff0000 || v->green_mask != 0xff00 || v->blue_mask != 0xff)
    return false;
  int depth = DefaultDepth(d, screen);
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(d, &count);
  bool ok = false;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) ok = formats[i].bits_per_pixel == 32;
  }
  if (formats) XFree(formats);
  return ok;
}

// Copies the part of `src` (a drawable of size dw x dh) that overlaps the
// rectangle at (x, y) of `out`'s size, in the drawable's coordinates, into
// `out`. False when the image cannot be read; `out` is then unchanged.
bool copy_from(Display* d, Drawable src, int dw, int dh, int x, int y, orv::images::Rgb& out) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + out.width, dw), y1 = std::min(y + out.height, dh);
  if (x0 >= x1 || y0 >= y1) return true;  // wholly outside: nothing to copy
  XImage* img = nullptr;
  {
    ErrorTrap trap(d, X_GetImage);
    img = XGetImage(d, src, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0), AllPlanes,
                    ZPixmap);
    if (trap.failed() && img) {
      XDestroyImage(img);
      img = nullptr;
    }
  }
  if (!img) return false;
  // The fourth byte is 0 on X servers and must not be read as alpha. An
  // image of a pixmap (the wallpaper) has no visual, so no channel masks: at
  // the screen's depth it has the screen's layout, checked beforehand.
  const bool screen_layout = img->red_mask == 0 && img->green_mask == 0 && img->blue_mask == 0 &&
                             img->depth == DefaultDepth(d, DefaultScreen(d));
  const bool rgb_masks = img->red_mask == 0xff0000 && img->green_mask == 0xff00 && img->blue_mask == 0xff;
  bool ok = img->bits_per_pixel == 32 && (rgb_masks || screen_layout);
  if (ok) {
    const bool lsb = img->byte_order == LSBFirst;
    for (int row = 0; row < y1 - y0; ++row) {
      const auto* in = reinterpret_cast<const uint8_t*>(img->data) + static_cast<size_t>(row) * img->bytes_per_line;
      uint8_t* dst = out.pixels.data() + (static_cast<size_t>(y0 - y + row) * out.width + (x0 - x)) * 3;
      for (int col = 0; col < x1 - x0; ++col, in += 4, dst += 3) {
        dst[0] = lsb ? in[2] : in[1];
        dst[1] = lsb ? in[1] : in[2];
        dst[2] = lsb ? in[0] : in[3];
      }
    }
  }
  XDestroyImage(img);
  return ok;
}

// Paints every viewable window stacked below `self` over `out`, bottom first,
// each from its own contents.
void paint_windows_below(Display* d, Window self, int x, int y, orv::images::Rgb& out) {
  ErrorTrap trap(d, -1);  // any window may go away while we read it
  std::vector<Window> stack = children_of(d, DefaultRootWindow(d));
  for (Window w : stack) {
    if (w == self) break;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) continue;
    if (a.map_state != IsViewable || a.c_class == InputOnly) continue;
    // The window's inside starts inside its border.
    const int ox = a.x + a.border_width, oy = a.y + a.border_width;
    copy_from(d, w, a.width, a.height, x - ox, y - oy, out);
  }
}

// The wallpaper pixmap named on the root window, or 0.
unsigned long wallpaper_pixmap(Interp& tk) {
  Display* d = display_of(tk);
  if (!d) return 0;
  Window root = DefaultRootWindow(d);
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    Atom prop = XInternAtom(d, name, True);
    if (prop == None) continue;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    Pixmap pm = 0;
    if (XGetWindowProperty(d, root, prop, 0, 1, False, XA_PIXMAP, &type, &format, &items, &after, &data) ==
            Success &&
        data && type == XA_PIXMAP && format == 32 && items == 1) {
      pm = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    if (pm) return pm;
  }
  return 0;
}

}  // namespace

std::optional<orv::images::Rgb> capture_rect(Interp& tk, int x, int y, int width, int height,
                                             const std::string& behind) {
  Display* d = display_of(tk);
  if (!d || width <= 0 || height <= 0 || !screen_is_32bit_truecolor(d)) return std::nullopt;
  orv::images::Rgb out;
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<size_t>(width) * height * 3, 0);

  if (Pixmap pm = wallpaper_pixmap(tk)) {
    Window root_ret;
    int px, py;
    unsigned pw = 0, ph = 0, border, depth;
    bool known = false;
    {
      // The pixmap may have been freed by whoever set it.
      ErrorTrap trap(d, X_GetGeometry);
      known = XGetGeometry(d, pm, &root_ret, &px, &py, &pw, &ph, &border, &depth) && !trap.failed();
    }
    if (known && copy_from(d, pm, static_cast<int>(pw), static_cast<int>(ph), x, y, out)) return out;
    std::fill(out.pixels.begin(), out.pixels.end(), 0);
  }
  if (!behind.empty()) {
    if (Window self = stack_place_of(tk, d, behind)) {
      paint_windows_below(d, self, x, y, out);
      return out;
    }
  }
  int screen = DefaultScreen(d);
  if (copy_from(d, DefaultRootWindow(d), DisplayWidth(d, screen), DisplayHeight(d, screen), x, y, out)) return out;
  return std::nullopt;
}

}  // namespace tk::x11
