#include "tk/x11.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <tk.h>

#include <algorithm>
#include <vector>

namespace tk::x11 {
namespace {

Tk_Window tk_window(Interp& tk, const std::string& path) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  if (!main) return nullptr;
  return Tk_NameToWindow(tk.raw(), path.c_str(), main);
}

struct Children {
  Window root = 0, parent = 0;
  std::vector<Window> list;
};

Children query_tree(Display* d, Window w) {
  Children c;
  Window* kids = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, w, &c.root, &c.parent, &kids, &n)) {
    c.list.assign(kids, kids + n);
    if (kids) XFree(kids);
  }
  return c;
}

// The X window Tk maps for a toplevel: the parent of Tk_WindowId.
Window wrapper_of(Tk_Window win) {
  Window id = Tk_WindowId(win);
  if (!id) return 0;
  return query_tree(Tk_Display(win), id).parent;
}

// Ours when Tk knows the window or, for a window manager's frame, one of its
// children.
bool ours(Display* d, Window w, int depth = 0) {
  if (Tk_IdToWindow(d, w)) return true;
  if (depth >= 2) return false;
  for (Window child : query_tree(d, w).list) {
    if (ours(d, child, depth + 1)) return true;
  }
  return false;
}

int ignore_x_error(ClientData, XErrorEvent*) { return 0; }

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
  Tk_ErrorHandler guard = Tk_CreateErrorHandler(d, -1, X_SetInputFocus, -1, ignore_x_error, nullptr);
  XSetInputFocus(d, wrapper, RevertToParent, CurrentTime);
  XSync(d, False);
  Tk_DeleteErrorHandler(guard);
}

bool covered_by_foreign_window(Interp& tk, const std::string& path) {
  Tk_Window win = tk_window(tk, path);
  if (!win || !Tk_IsMapped(win)) return false;
  Display* d = Tk_Display(win);
  // Foreign windows come and go while we look at them: a vanished one must
  // not end the process (Xlib's default handler exits on BadWindow).
  struct Guard {
    Display* d;
    Tk_ErrorHandler h;
    ~Guard() {
      XSync(d, False);
      Tk_DeleteErrorHandler(h);
    }
  } guard{d, Tk_CreateErrorHandler(d, -1, -1, -1, ignore_x_error, nullptr)};
  Window wrapper = wrapper_of(win);
  if (!wrapper) return false;
  Children top = query_tree(d, RootWindow(d, Tk_ScreenNumber(win)));
  // The wrapper itself, or a WM frame holding it, is our place in the stack.
  Window self = wrapper;
  while (true) {
    Children up = query_tree(d, self);
    if (up.parent == 0 || up.parent == top.root) break;
    self = up.parent;
  }
  auto it = std::find(top.list.begin(), top.list.end(), self);
  if (it == top.list.end()) return false;
  XWindowAttributes mine;
  if (!XGetWindowAttributes(d, self, &mine)) return false;
  for (++it; it != top.list.end(); ++it) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, *it, &a) || a.map_state != IsViewable || a.c_class == InputOnly) continue;
    bool overlaps = a.x < mine.x + mine.width && mine.x < a.x + a.width && a.y < mine.y + mine.height &&
                    mine.y < a.y + a.height;
    if (overlaps && !ours(d, *it)) return true;
  }
  return false;
}

}  // namespace tk::x11
