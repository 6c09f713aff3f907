#include "tk/x11_detail.hpp"

namespace tk::x11::detail {
namespace {

int note_x_error(ClientData data, XErrorEvent*) {
  *static_cast<bool*>(data) = true;
  return 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* d, int request) : d_(d) {
  handler_ = Tk_CreateErrorHandler(d, -1, request, -1, note_x_error, &failed_);
}

ErrorTrap::~ErrorTrap() {
  // Tk may still call note_x_error for requests made before the deletion, and that writes to
  // failed_ through a pointer; the sync brings such errors in while the object lives.
  XSync(d_, False);
  Tk_DeleteErrorHandler(handler_);
}

bool ErrorTrap::failed() {
  XSync(d_, False);
  return failed_;
}

std::optional<Root> root_of(Interp& tk) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  if (!main) return std::nullopt;
  Display* d = Tk_Display(main);
  const Window root = RootWindow(d, Tk_ScreenNumber(main));
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, root, &a)) return std::nullopt;
  return Root{d, root, a.your_event_mask};
}

Tk_Window tk_window(Interp& tk, const std::string& path) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  Tk_Window win = main ? Tk_NameToWindow(tk.raw(), path.c_str(), main) : nullptr;
  if (!win) Tcl_ResetResult(tk.raw());
  return win;
}

std::vector<Window> children_of(Display* d, Window w, Window* parent) {
  Window root_ret = 0, parent_ret = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (XQueryTree(d, w, &root_ret, &parent_ret, &kids, &n)) {
    out.assign(kids, kids + n);
    if (kids) XFree(kids);
  }
  if (parent) *parent = parent_ret;
  return out;
}

Window stack_place_of(Interp& tk, Display* d, const std::string& path) {
  Tk_Window win = tk_window(tk, path);
  if (!win || !Tk_IsMapped(win) || !Tk_WindowId(win)) return 0;
  Window root = RootWindow(d, Tk_ScreenNumber(win));
  Window w = Tk_WindowId(win);
  for (int depth = 0; depth < 16; ++depth) {
    Window parent = 0;
    children_of(d, w, &parent);
    // 0 means that the query failed or that w is itself a root.
    if (parent == 0) return 0;
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

}  // namespace tk::x11::detail
