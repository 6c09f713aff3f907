#include "tk/x11.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <tk.h>

#include <algorithm>
#include <vector>

#include "tk/timer.hpp"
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

struct FocusKeeper::State {
  State(Interp& t, std::string h) : tk(t), home(std::move(h)) {}
  Interp& tk;
  std::string home;
  Display* display = nullptr;
  unsigned long since = 0;  // the first request of our time: older events are of windows before us
  Window focused = 0;       // our window that got the focus last
  std::string newest;       // the dialog of ours mapped last
  Timer check;
  Timer claim;

  // Only our windows' events reach us. Grabs (a posted menu's) and focus
  // passing through or below a window say nothing about where it is.
  static int on_event(ClientData data, XEvent* e) {
    auto* self = static_cast<State*>(data);
    if (e->type == MapNotify && e->xmap.display == self->display && e->xmap.serial >= self->since) {
      self->mapped(e->xmap.window);
      return 0;
    }
    if ((e->type != FocusIn && e->type != FocusOut) || e->xfocus.display != self->display ||
        e->xfocus.mode != NotifyNormal || e->xfocus.serial < self->since)
      return 0;
    if (e->xfocus.detail != NotifyAncestor && e->xfocus.detail != NotifyNonlinear) return 0;
    if (e->type == FocusIn) {
      self->focused = e->xfocus.window;
    } else {
      // Look where it went once the events of the moment are handled (Tk
      // may be about to place it itself).
      self->check.start(0, [self] { self->hand_back(); });
    }
    return 0;
  }

  // A dialog of ours (a toplevel that is not override-redirect, as the
  // strip and the menus are) has been mapped: it is the newest, and takes
  // the focus where the focus is nowhere or at home. That is where a dialog
  // opened right after another one finds it: the first one's end drops it
  // at the root, and its hand-back may run before the second one shows.
  // Tk's own dialogs (file, colour, message box) only ask Tk for the focus,
  // which does not reach X while X's focus is not ours.
  void mapped(Window w) {
    Tk_Window mapped_win = Tk_IdToWindow(display, w);
    if (!mapped_win) return;
    const char* name = Tk_PathName(mapped_win);
    if (name && *name && !Tk_IsTopLevel(mapped_win)) return;  // a widget inside a window
    const std::string path = toplevel_of(w);
    if (path.empty() || path == home) return;
    Tk_Window win = detail::tk_window(tk, path);
    if (!win || Tk_Attributes(win)->override_redirect) return;
    newest = path;
    // Once it is shown: a toplevel's own window maps before its wrapper.
    claim.start(0, [this, path] {
      if (viewable(path) && focus_is_nowhere_or_home()) take(path);
    });
  }

  // The X focus to the dialog `path` now, and Tk's within it to the widget
  // the dialog asked for. Tk keeps that request until the widget shows, and
  // any focus command before would cancel it: so Tk's focus is set only once
  // it names a widget (polled for a while; a dialog that asks for none keeps
  // the focus on its toplevel).
  void take(const std::string& path, int tries = kSettleTries) {
    if (tries == kSettleTries) {
      focus_toplevel(tk, path);
    } else if (!holds_x_focus(path)) {
      return;  // gone elsewhere meanwhile (a click on another window): left there
    }
    try {
      const std::string widget = tk.call({"focus", "-lastfor", path}).str();
      if (widget != path) {
        if (tk.call({"focus"}).str() != widget) tk.try_call({"focus", "-force", widget});
        return;
      }
    } catch (const TclError&) {
      return;
    }
    if (tries > 0)
      claim.start(kSettleStepMs, [this, path, tries] {
        if (viewable(path)) take(path, tries - 1);
      });
  }
  static constexpr int kSettleTries = 30;
  static constexpr int kSettleStepMs = 10;

  bool focus_is_nowhere_or_home() {
    Tk_Window main = Tk_MainWindow(tk.raw());
    if (!main || Tk_Display(main) != display) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == RootWindow(display, Tk_ScreenNumber(main))) return true;
    Tk_Window h = detail::tk_window(tk, home);
    return h && (focus == Tk_WindowId(h) || focus == wrapper_of(h));
  }

  bool holds_x_focus(const std::string& path) {
    Tk_Window win = detail::tk_window(tk, path);
    if (!win) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus != None && (focus == Tk_WindowId(win) || focus == wrapper_of(win));
  }

  bool viewable(const std::string& path) {
    try {
      return tk.call({"winfo", "exists", path}).as_bool() && tk.call({"winfo", "viewable", path}).as_bool();
    } catch (const TclError&) {
      return false;
    }
  }

  void hand_back() {
    Tk_Window main = Tk_MainWindow(tk.raw());
    if (!main || Tk_Display(main) != display) return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus != None && focus != PointerRoot && focus != RootWindow(display, Tk_ScreenNumber(main))) return;
    std::string target = shown_toplevel(focused);
    if (target.empty() && !newest.empty() && viewable(newest)) {
      // A dialog opened after the window that had the focus: as on its map.
      take(newest);
      return;
    }
    give(target.empty() ? home : target);
  }

  // Tk's focus and the X focus to the toplevel `target`.
  void give(const std::string& target) {
    // Tk's own idea of the focus too: it ignores the FocusIn of a window
    // outside a grab (a posted menu's), and then moves the X focus for no
    // window of its own dialogs, believing it has none. Within the toplevel,
    // to the widget that had it last (a prompt's entry), not the toplevel.
    std::string widget = target;
    try {
      widget = tk.call({"focus", "-lastfor", target}).str();
    } catch (const TclError&) {
    }
    tk.try_call({"focus", "-force", widget});
    focus_toplevel(tk, target);
  }

  // The path of the toplevel that holds `w` (a widget's window, or a
  // toplevel's wrapper); "" when there is none.
  std::string toplevel_of(Window w) {
    Tk_Window tkwin = w ? Tk_IdToWindow(display, w) : nullptr;
    if (!tkwin) return "";
    try {
      // A widget (Tk moves the X focus to the widget that takes it): its toplevel.
      if (const char* name = Tk_PathName(tkwin); name && *name) return tk.call({"winfo", "toplevel", name}).str();
      // A wrapper has no name: the toplevel it wraps.
      std::vector<Obj> tops{Obj(".")};
      for (const Obj& child : tk.call({"winfo", "children", "."}).elements()) tops.push_back(child);
      for (const Obj& top : tops) {
        if (tk.call({"winfo", "toplevel", top}).str() != top.str()) continue;
        Tk_Window win = detail::tk_window(tk, top.str());
        if (win && (Tk_WindowId(win) == w || wrapper_of(win) == w)) return top.str();
      }
    } catch (const TclError&) {
    }
    return "";
  }

  // The same while it is shown.
  std::string shown_toplevel(Window w) {
    std::string top = toplevel_of(w);
    return !top.empty() && viewable(top) ? top : "";
  }
};

FocusKeeper::FocusKeeper(Interp& tk, std::string home) : state_(std::make_unique<State>(tk, std::move(home))) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  state_->display = main ? Tk_Display(main) : nullptr;
  if (state_->display) state_->since = NextRequest(state_->display);
  Tk_CreateGenericHandler(State::on_event, state_.get());
}

FocusKeeper::~FocusKeeper() { Tk_DeleteGenericHandler(State::on_event, state_.get()); }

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

}  // namespace tk::x11

namespace tk::desktop {

// Root window events, selected for in addition to what Tk selects there.
// Unlike <Visibility>, this also works where windows are redirected (a
// compositing manager, or the blurred background keeping window contents),
// which report every window as unobscured.
struct StackWatch::Impl {
  Impl(Interp& t, std::function<void()> c) : tk(t), changed(std::move(c)) {}
  Interp& tk;
  std::function<void()> changed;
  Display* display = nullptr;
  Window root = 0;
  long old_mask = 0;

  static int on_event(ClientData data, XEvent* ev) {
    auto* self = static_cast<Impl*>(data);
    if (ev->xany.display != self->display) return 0;
    Window parent = 0;
    switch (ev->type) {
      case MapNotify: parent = ev->xmap.event; break;
      case UnmapNotify:  // a full-screen window that goes may leave others over the strip
        parent = ev->xunmap.event;
        break;
      case ConfigureNotify: parent = ev->xconfigure.event; break;
      case CirculateNotify: parent = ev->xcirculate.event; break;
      default: return 0;
    }
    if (parent == self->root && self->changed) self->changed();
    return 0;  // Tk goes on with the event as usual
  }
};

StackWatch::StackWatch(Interp& tk, std::function<void()> changed)
    : impl_(std::make_unique<Impl>(tk, std::move(changed))) {
  const std::optional<x11::detail::Root> root = x11::detail::root_of(tk);
  if (!root) return;
  impl_->display = root->display;
  impl_->root = root->window;
  // Added to what Tk itself selects on the root window.
  impl_->old_mask = root->selected;
  XSelectInput(root->display, root->window, impl_->old_mask | SubstructureNotifyMask);
  Tk_CreateGenericHandler(&Impl::on_event, impl_.get());
}

StackWatch::~StackWatch() {
  if (!impl_->display) return;
  Tk_DeleteGenericHandler(&Impl::on_event, impl_.get());
  // The display is Tk's: while its main window lives it is still open.
  if (Tk_MainWindow(impl_->tk.raw())) XSelectInput(impl_->display, impl_->root, impl_->old_mask);
}

}  // namespace tk::desktop
