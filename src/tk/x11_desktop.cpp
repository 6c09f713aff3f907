// The desktop on X11: the monitors through XRandR, focus, stacking and
// re-raising through Xlib, the capture from the wallpaper or the (kept)
// windows below the strip.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <tk.h>

#include <chrono>

#include "tk/desktop.hpp"
#include "tk/x11.hpp"
#include "tk/x11_capture.hpp"
#include "tk/x11_detail.hpp"
#include "tk/x11_errors.hpp"

namespace tk::desktop {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMonitorRefresh = std::chrono::seconds(1);
constexpr const char* kMonitorKey = "orvanta::monitors";

// The monitors last read, kept with the interpreter (and freed with it).
struct MonitorCache {
  Clock::time_point read_at;
  bool stale = true;
  std::vector<Monitor> monitors;
};

void free_cache(ClientData data, Tcl_Interp*) { delete static_cast<MonitorCache*>(data); }

MonitorCache& cache_of(Tcl_Interp* interp) {
  auto* cache = static_cast<MonitorCache*>(Tcl_GetAssocData(interp, kMonitorKey, nullptr));
  if (!cache) {
    cache = new MonitorCache;
    Tcl_SetAssocData(interp, kMonitorKey, free_cache, cache);
  }
  return *cache;
}

std::vector<Monitor> read_monitors(Tk_Window main) {
  Display* d = Tk_Display(main);
  Screen* screen = Tk_Screen(main);
  std::vector<Monitor> whole{{"screen", {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)}, true}};
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(d, &event_base, &error_base) || !XRRQueryVersion(d, &major, &minor) ||
      (major == 1 && minor < 5)) {
    return whole;
  }
  int n = 0;
  XRRMonitorInfo* found = XRRGetMonitors(d, RootWindowOfScreen(screen), True, &n);
  if (!found) return whole;
  std::vector<Monitor> monitors;
  for (int i = 0; i < n; ++i) {
    const XRRMonitorInfo& m = found[i];
    if (m.width <= 0 || m.height <= 0) continue;
    Monitor monitor{"", {m.x, m.y, m.width, m.height}, m.primary != 0};
    if (char* name = m.name != None ? XGetAtomName(d, m.name) : nullptr) {
      monitor.name = name;
      XFree(name);
    }
    monitors.push_back(std::move(monitor));
  }
  XRRFreeMonitors(found);
  return monitors.empty() ? whole : monitors;
}

}  // namespace

std::vector<Monitor> monitors(Interp& tk) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  if (!main) {
    // No main window: Tk's own call gives its error.
    tk.call({"winfo", "screenwidth", "."});
    return {};
  }
  MonitorCache& cache = cache_of(tk.raw());
  const auto now = Clock::now();
  if (cache.stale || now - cache.read_at >= kMonitorRefresh) {
    cache.monitors = read_monitors(main);
    cache.read_at = now;
    cache.stale = false;
  }
  return cache.monitors;
}

Area primary_monitor(Interp& tk) {
  const std::optional<Monitor> primary = primary_of(monitors(tk));
  return primary ? primary->area : Area{};
}

// XRandR tells of a new screen size; a change of the RandR 1.5 monitors
// (xrandr --setmonitor, --delmonitor) brings only a configure event of the
// root window, measured on Xvfb. Both are selected in addition to what Tk
// selects on the root window, and taken before Tk sees them.
struct ScreenWatch::Impl {
  Impl(Interp& t, std::function<void()> c) : tk(t), changed(std::move(c)) {}
  Interp& tk;
  std::function<void()> changed;
  Display* display = nullptr;
  Window root = 0;
  int randr_event_base = -1;
  bool added_structure_mask = false;

  static int on_event(ClientData data, XEvent* ev) {
    auto* self = static_cast<Impl*>(data);
    if (ev->xany.display != self->display) return 0;
    const bool randr = self->randr_event_base >= 0 && ev->type == self->randr_event_base + RRScreenChangeNotify;
    const bool root_configured = ev->type == ConfigureNotify && ev->xconfigure.window == self->root;
    if (!randr && !root_configured) return 0;
    // Xlib's idea of the screen's size (which Tk reads) follows the event.
    XRRUpdateConfiguration(ev);
    cache_of(self->tk.raw()).stale = true;
    if (self->changed) self->changed();
    return 0;  // Tk goes on with the event as usual
  }
};

ScreenWatch::ScreenWatch(Interp& tk, std::function<void()> changed)
    : impl_(std::make_unique<Impl>(tk, std::move(changed))) {
  const std::optional<x11::detail::Root> r = x11::detail::root_of(tk);
  if (!r) return;
  Display* d = r->display;
  const Window root = r->window;
  impl_->display = d;
  impl_->root = root;
  if (!(r->selected & StructureNotifyMask)) {
    XSelectInput(d, root, r->selected | StructureNotifyMask);
    impl_->added_structure_mask = true;
  }
  int error_base = 0;
  if (XRRQueryExtension(d, &impl_->randr_event_base, &error_base)) {
    XRRSelectInput(d, root, RRScreenChangeNotifyMask);
  } else {
    impl_->randr_event_base = -1;
  }
  Tk_CreateGenericHandler(&Impl::on_event, impl_.get());
}

ScreenWatch::~ScreenWatch() {
  if (!impl_->display) return;
  Tk_DeleteGenericHandler(&Impl::on_event, impl_.get());
  // The display is Tk's: while its main window lives it is still open. Only
  // what the watch added goes; another watch's selection stays.
  if (!Tk_MainWindow(impl_->tk.raw())) return;
  if (impl_->randr_event_base >= 0) XRRSelectInput(impl_->display, impl_->root, 0);
  XWindowAttributes a;
  if (impl_->added_structure_mask && XGetWindowAttributes(impl_->display, impl_->root, &a)) {
    XSelectInput(impl_->display, impl_->root, a.your_event_mask & ~StructureNotifyMask);
  }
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
