#include "tk/x11.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <tk.h>

#include <algorithm>
#include <vector>

#include "tk/x11_detail.hpp"

namespace tk::x11 {
namespace {

using detail::children_of;
using detail::ErrorTrap;
using detail::tk_window;

// The X window Tk maps for a toplevel: the parent of Tk_WindowId.
Window wrapper_of(Tk_Window win) {
  Window id = Tk_WindowId(win);
  if (!id) return 0;
  Window parent = 0;
  children_of(Tk_Display(win), id, &parent);
  return parent;
}

// Ours when Tk knows the window or, for a window manager's frame, one of its
// children.
bool ours(Display* d, Window w, int depth = 0) {
  if (Tk_IdToWindow(d, w)) return true;
  if (depth >= 2) return false;
  for (Window child : children_of(d, w)) {
    if (ours(d, child, depth + 1)) return true;
  }
  return false;
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool overlaps(const Rect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
  bool contains(const Rect& o) const {
    return x <= o.x && y <= o.y && x + width >= o.x + o.width && y + height >= o.y + o.height;
  }
};

// A window's outer rectangle, its border included.
Rect outer(const XWindowAttributes& a) {
  return {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

// The areas a window must cover to count as full-screen for a toplevel at
// `mine`: the whole screen, and each monitor (XRandR 1.5) that `mine` shows on.
std::vector<Rect> full_screen_areas(Display* d, int screen, const Rect& mine) {
  std::vector<Rect> out{{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)}};
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(d, &event_base, &error_base) || !XRRQueryVersion(d, &major, &minor) ||
      (major == 1 && minor < 5))
    return out;
  int n = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(d, RootWindow(d, screen), True, &n);
  for (int i = 0; i < n; ++i) {
    Rect m{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
    if (m.width > 0 && m.height > 0 && m.overlaps(mine)) out.push_back(m);
  }
  if (monitors) XRRFreeMonitors(monitors);
  return out;
}

}  // namespace

void focus_toplevel(Interp& tk, const std::string& path) {
  Tk_Window win = tk_window(tk, path);
  if (!win || !Tk_IsMapped(win)) return;
  Window wrapper = wrapper_of(win);
  if (!wrapper) return;
  Display* d = Tk_Display(win);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, wrapper, &a) || a.map_state != IsViewable) return;
  // A window that goes away meanwhile must not end the process.
  ErrorTrap trap(d, X_SetInputFocus);
  XSetInputFocus(d, wrapper, RevertToParent, CurrentTime);
}

Cover cover_of(Interp& tk, const std::string& path) {
  Tk_Window win = tk_window(tk, path);
  if (!win || !Tk_IsMapped(win)) return Cover::none;
  Display* d = Tk_Display(win);
  // Foreign windows come and go while we look at them: a vanished one must
  // not end the process (Xlib's default handler exits on BadWindow).
  ErrorTrap trap(d, -1);
  // Our wrapper, or a WM frame holding it, is our place in the stack.
  Window self = detail::stack_place_of(tk, d, path);
  if (!self) return Cover::none;
  const int screen = Tk_ScreenNumber(win);
  std::vector<Window> top = children_of(d, RootWindow(d, screen));
  auto it = std::find(top.begin(), top.end(), self);
  if (it == top.end()) return Cover::none;
  XWindowAttributes mine_attrs;
  if (!XGetWindowAttributes(d, self, &mine_attrs)) return Cover::none;
  const Rect mine = outer(mine_attrs);
  std::vector<Rect> full_screen;  // asked for only when a foreign window is above
  Cover cover = Cover::none;
  for (++it; it != top.end(); ++it) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, *it, &a) || a.map_state != IsViewable || a.c_class == InputOnly) continue;
    const Rect theirs = outer(a);
    if (!theirs.overlaps(mine) || ours(d, *it)) continue;
    if (full_screen.empty()) full_screen = full_screen_areas(d, screen, mine);
    for (const Rect& area : full_screen) {
      if (theirs.contains(area)) return Cover::full_screen;
    }
    cover = Cover::foreign;
  }
  return cover;
}

int stack_event(void* data, XEvent* ev) {
  auto* self = static_cast<StackWatch*>(data);
  if (ev->xany.display != self->display_) return 0;
  Window parent = 0;
  switch (ev->type) {
    case MapNotify:
      parent = ev->xmap.event;
      break;
    case UnmapNotify:  // a full-screen window that goes may leave others over the strip
      parent = ev->xunmap.event;
      break;
    case ConfigureNotify:
      parent = ev->xconfigure.event;
      break;
    case CirculateNotify:
      parent = ev->xcirculate.event;
      break;
    default:
      return 0;
  }
  if (parent == self->root_ && self->changed_) self->changed_();
  return 0;  // Tk goes on with the event as usual
}

StackWatch::StackWatch(Interp& tk, std::function<void()> changed) : tk_(tk), changed_(std::move(changed)) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  if (!main) return;
  Display* d = Tk_Display(main);
  Window root = RootWindow(d, Tk_ScreenNumber(main));
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, root, &a)) return;
  display_ = d;
  root_ = root;
  // Added to what Tk itself selects on the root window.
  old_mask_ = a.your_event_mask;
  XSelectInput(d, root, old_mask_ | SubstructureNotifyMask);
  Tk_CreateGenericHandler(&stack_event, this);
}

StackWatch::~StackWatch() {
  if (!display_) return;
  Tk_DeleteGenericHandler(&stack_event, this);
  // The display is Tk's: while its main window lives it is still open.
  if (Tk_MainWindow(tk_.raw())) XSelectInput(static_cast<Display*>(display_), root_, old_mask_);
}

}  // namespace tk::x11
