#include "tk/x11_capture.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <tk.h>

#include <algorithm>

namespace tk::x11 {
namespace {

int note_x_error(ClientData data, XErrorEvent*) {
  *static_cast<bool*>(data) = true;
  return 0;
}

// Guards a stretch of X calls: errors are recorded instead of reaching Xlib's
// default handler, which would end the process.
class ErrorTrap {
 public:
  ErrorTrap(Display* d, int request) : d_(d) {
    handler_ = Tk_CreateErrorHandler(d, -1, request, -1, note_x_error, &failed_);
  }
  ~ErrorTrap() { Tk_DeleteErrorHandler(handler_); }
  bool failed() {
    XSync(d_, False);
    return failed_;
  }

 private:
  Display* d_;
  Tk_ErrorHandler handler_;
  bool failed_ = false;
};

Display* display_of(Interp& tk) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  return main ? Tk_Display(main) : nullptr;
}

// Copies the part of `src` (a drawable of size dw x dh) that overlaps the
// requested rectangle into `out`. False when the image cannot be read.
bool copy_from(Display* d, Drawable src, int dw, int dh, int x, int y, orv::images::Rgb& out) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + out.width, dw), y1 = std::min(y + out.height, dh);
  if (x0 >= x1 || y0 >= y1) return true;  // wholly outside: all black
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
  // Only the 32-bit layout blue, green, red, unused is understood; its fourth
  // byte is 0 on X servers and must not be read as alpha.
  bool ok = img->bits_per_pixel == 32 && img->red_mask == 0xff0000 && img->green_mask == 0xff00 &&
            img->blue_mask == 0xff;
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

}  // namespace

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

std::optional<orv::images::Rgb> capture_rect(Interp& tk, int x, int y, int width, int height) {
  Display* d = display_of(tk);
  if (!d || width <= 0 || height <= 0) return std::nullopt;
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
  int screen = DefaultScreen(d);
  if (copy_from(d, DefaultRootWindow(d), DisplayWidth(d, screen), DisplayHeight(d, screen), x, y, out)) return out;
  return std::nullopt;
}

}  // namespace tk::x11
