#include "tk/x11_capture.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <tk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tk/desktop.hpp"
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

// A rectangle of a drawable: [x0, x1) x [y0, y1).
struct Area {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Area clipped(const Area& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// Copies the part of `readable` (an area of the drawable `src`, in its
// coordinates) that overlaps the rectangle at (x, y) of `out`'s size into
// `out`. False when the image cannot be read; `out` is then unchanged.
bool copy_from(Display* d, Drawable src, const Area& readable, int x, int y, orv::images::Rgb& out) {
  const Area part = readable.clipped({x, y, x + out.width, y + out.height});
  const int x0 = part.x0, y0 = part.y0, x1 = part.x1, y1 = part.y1;
  if (x0 >= x1 || y0 >= y1) return true;  // wholly outside: nothing to copy
  XImage* img = nullptr;
  {
    ErrorTrap trap(d, X_GetImage);
    img = XGetImage(d, src, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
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

Area screen_area(Display* d) {
  const int screen = DefaultScreen(d);
  return {0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
}

// Whether a compositing manager runs on the default screen: it keeps every
// window's contents.
bool compositing_manager_runs(Display* d) {
  const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
  Atom selection = XInternAtom(d, name.c_str(), True);
  return selection != None && XGetSelectionOwner(d, selection) != None;
}

// Paints the root window's own background (a colour or a tiled pixmap, as
// `xsetroot` sets it) over the on-screen part of the rectangle at (x, y) of
// `out`. The root shows it only where no window covers it, so it is read from
// a window made for the purpose: one that takes its background from the root
// (ParentRelative), mapped for a moment at the bottom of the stack, where it
// shows exactly what the root would. Its contents are kept like every other
// window's, also where the strip covers it.
void paint_root_background(Display* d, int x, int y, orv::images::Rgb& out) {
  const Area part = screen_area(d).clipped({x, y, x + out.width, y + out.height});
  if (part.x0 >= part.x1 || part.y0 >= part.y1) return;
  const unsigned w = static_cast<unsigned>(part.x1 - part.x0), h = static_cast<unsigned>(part.y1 - part.y0);
  ErrorTrap trap(d, -1);
  XSetWindowAttributes a{};
  a.background_pixmap = ParentRelative;
  a.override_redirect = True;
  Window helper = XCreateWindow(d, DefaultRootWindow(d), part.x0, part.y0, w, h, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixmap | CWOverrideRedirect, &a);
  if (!helper) return;
  XLowerWindow(d, helper);
  XMapWindow(d, helper);
  copy_from(d, helper, {0, 0, static_cast<int>(w), static_cast<int>(h)}, x - part.x0, y - part.y0, out);
  XDestroyWindow(d, helper);
}

// Paints every viewable window stacked below `self` over `out`, bottom first,
// each from its own contents where it lies on the screen.
void paint_windows_below(Display* d, Window self, int x, int y, orv::images::Rgb& out) {
  ErrorTrap trap(d, -1);  // any window may go away while we read it
  const Area screen = screen_area(d);
  std::vector<Window> stack = children_of(d, DefaultRootWindow(d));
  for (Window w : stack) {
    if (w == self) break;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) continue;
    if (a.map_state != IsViewable || a.c_class == InputOnly) continue;
    // The window's inside starts inside its border.
    const int ox = a.x + a.border_width, oy = a.y + a.border_width;
    const Area readable =
        Area{0, 0, a.width, a.height}.clipped({screen.x0 - ox, screen.y0 - oy, screen.x1 - ox, screen.y1 - oy});
    copy_from(d, w, readable, x - ox, y - oy, out);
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
    if (XGetWindowProperty(d, root, prop, 0, 1, False, XA_PIXMAP, &type, &format, &items, &after, &data) == Success &&
        data && type == XA_PIXMAP && format == 32 && items == 1) {
      pm = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    if (pm) return pm;
  }
  return 0;
}

}  // namespace

std::optional<orv::images::Rgb> capture_rect(Interp& tk, int x, int y, int width, int height, const std::string& behind,
                                             bool contents_kept) {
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
    if (known && copy_from(d, pm, {0, 0, static_cast<int>(pw), static_cast<int>(ph)}, x, y, out)) return out;
    std::fill(out.pixels.begin(), out.pixels.end(), 0);
  }
  if (!behind.empty()) {
    if (Window self = stack_place_of(tk, d, behind)) {
      // Without kept contents X has nothing of what the strip covers: every
      // covered pixel would read black.
      if (!contents_kept && !compositing_manager_runs(d)) return std::nullopt;
      paint_root_background(d, x, y, out);
      paint_windows_below(d, self, x, y, out);
      return out;
    }
  }
  if (copy_from(d, DefaultRootWindow(d), screen_area(d), x, y, out)) return out;
  return std::nullopt;
}

}  // namespace tk::x11

namespace tk::desktop {

// The X server keeps the contents of every top-level window of the screen,
// also where other windows cover it: Composite's automatic redirection of the
// root window's children (the server paints the screen from those contents
// itself). Windows mapped meanwhile are included. Undone when it goes, and by
// the server when the process ends. Windows that were covered when it began
// have lost what the covered part showed: X asks their owners to paint it
// again, which takes them a moment. Not active when the server has no
// Composite extension.
struct KeptWindowContents::Impl {
  Interp& tk;
  bool active = false;
};

KeptWindowContents::KeptWindowContents(Interp& tk) : impl_(new Impl{tk}) {
  Display* d = x11::display_of(tk);
  int event_base = 0, error_base = 0, major = 0, minor = 2;
  if (!d || !XCompositeQueryExtension(d, &event_base, &error_base) || !XCompositeQueryVersion(d, &major, &minor))
    return;
  x11::detail::ErrorTrap trap(d, -1);
  XCompositeRedirectSubwindows(d, DefaultRootWindow(d), CompositeRedirectAutomatic);
  impl_->active = !trap.failed();
}

KeptWindowContents::~KeptWindowContents() {
  if (!impl_->active) return;
  // Without the main window the display may be gone; the server then undoes
  // the redirection with the connection.
  Display* d = x11::display_of(impl_->tk);
  if (!d) return;
  x11::detail::ErrorTrap trap(d, -1);
  XCompositeUnredirectSubwindows(d, DefaultRootWindow(d), CompositeRedirectAutomatic);
}

bool KeptWindowContents::active() const { return impl_->active; }

}  // namespace tk::desktop
