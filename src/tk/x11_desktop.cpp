// The desktop on X11: focus, stacking and re-raising through Xlib, the capture
// from the wallpaper or the (kept) windows below the strip.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <tk.h>

#include <chrono>

#include "tk/desktop.hpp"
#include "tk/x11.hpp"
#include "tk/x11_capture.hpp"
#include "tk/x11_errors.hpp"

namespace tk::desktop {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMonitorRefresh = std::chrono::seconds(1);
constexpr const char* kMonitorKey = "orvanta::primary_monitor";

// The monitor last read, kept with the interpreter (and freed with it).
struct MonitorCache {
  Clock::time_point read_at;
  Area area;
};

void free_cache(ClientData data, Tcl_Interp*) { delete static_cast<MonitorCache*>(data); }

Area read_primary_monitor(Tk_Window main) {
  Display* d = Tk_Display(main);
  Screen* screen = Tk_Screen(main);
  Area whole{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(d, &event_base, &error_base) || !XRRQueryVersion(d, &major, &minor) ||
      (major == 1 && minor < 5)) {
    return whole;
  }
  int n = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(d, RootWindowOfScreen(screen), True, &n);
  if (!monitors) return whole;
  Area area = whole;
  if (n > 0) {
    const XRRMonitorInfo* chosen = &monitors[0];
    for (int i = 0; i < n; ++i) {
      if (monitors[i].primary) {
        chosen = &monitors[i];
        break;
      }
    }
    if (chosen->width > 0 && chosen->height > 0) area = {chosen->x, chosen->y, chosen->width, chosen->height};
  }
  XRRFreeMonitors(monitors);
  return area;
}

}  // namespace

Area primary_monitor(Interp& tk) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  if (!main) {
    // No main window: Tk's own call gives its error.
    tk.call({"winfo", "screenwidth", "."});
    return {};
  }
  auto* cache = static_cast<MonitorCache*>(Tcl_GetAssocData(tk.raw(), kMonitorKey, nullptr));
  const auto now = Clock::now();
  if (cache && now - cache->read_at < kMonitorRefresh) return cache->area;
  if (!cache) {
    cache = new MonitorCache;
    Tcl_SetAssocData(tk.raw(), kMonitorKey, free_cache, cache);
  }
  cache->area = read_primary_monitor(main);
  cache->read_at = now;
  return cache->area;
}

void focus_toplevel(Interp& tk, const std::string& path) { x11::focus_toplevel(tk, path); }

void report_unhandled_errors() { x11::report_unhandled_errors(); }

struct FocusKeeper::Impl {
  Impl(Interp& tk, std::string home) : keeper(tk, std::move(home)) {}
  x11::FocusKeeper keeper;
};

FocusKeeper::FocusKeeper(Interp& tk, std::string home) : impl_(std::make_unique<Impl>(tk, std::move(home))) {}
FocusKeeper::~FocusKeeper() = default;

Cover cover_of(Interp& tk, const std::string& path) { return x11::cover_of(tk, path); }

// StackWatch is made in x11.cpp, KeptWindowContents in x11_capture.cpp.

// The desktop can be captured when an X display opens and its screen reads.
bool capture_available() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, 1, 1, AllPlanes, ZPixmap);
  bool ok = img != nullptr && img->bits_per_pixel == 32;
  if (img) XDestroyImage(img);
  XCloseDisplay(d);
  return ok;
}

std::optional<orv::images::Rgb> capture_rect(Interp& tk, int x, int y, int width, int height, const std::string& behind,
                                             bool contents_kept) {
  return x11::capture_rect(tk, x, y, width, height, behind, contents_kept);
}

}  // namespace tk::desktop
