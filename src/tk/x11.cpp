#include "tk/x11.hpp"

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

bool covered_by_foreign_window(Interp& tk, const std::string& path) {
  Tk_Window win = tk_window(tk, path);
  if (!win || !Tk_IsMapped(win)) return false;
  Display* d = Tk_Display(win);
  // Foreign windows come and go while we look at them: a vanished one must
  // not end the process (Xlib's default handler exits on BadWindow).
  ErrorTrap trap(d, -1);
  // Our wrapper, or a WM frame holding it, is our place in the stack.
  Window self = detail::stack_place_of(tk, d, path);
  if (!self) return false;
  std::vector<Window> top = children_of(d, RootWindow(d, Tk_ScreenNumber(win)));
  auto it = std::find(top.begin(), top.end(), self);
  if (it == top.end()) return false;
  XWindowAttributes mine;
  if (!XGetWindowAttributes(d, self, &mine)) return false;
  for (++it; it != top.end(); ++it) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, *it, &a) || a.map_state != IsViewable || a.c_class == InputOnly) continue;
    bool overlaps = a.x < mine.x + mine.width && mine.x < a.x + a.width && a.y < mine.y + mine.height &&
                    mine.y < a.y + a.height;
    if (overlaps && !ours(d, *it)) return true;
  }
  return false;
}

}  // namespace tk::x11
