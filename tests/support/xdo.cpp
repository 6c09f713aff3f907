#include "support/xdo.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <thread>

#include "support/display.hpp"
#include "support/process.hpp"
#include "support/wait.hpp"

namespace orv::test {

namespace {
// A connection of the test's own to the display. The windows it looks at come
// and go meanwhile: an error about one that has gone is no fault of the test
// (Xlib's default handler would end the test process).
struct Connection {
  Display* display = XOpenDisplay(nullptr);
  XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (display) {
      XSync(display, False);
      XCloseDisplay(display);
    }
    XSetErrorHandler(old);
  }
};
}  // namespace

void xdo(const std::vector<std::string>& args) {
  ensure_display();
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = run(argv);
  if (r.status != 0) throw std::runtime_error("xdotool failed: " + r.err);
}

void click(int x, int y, int button) {
  xdo({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

void double_click(int x, int y) {
  xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2", "--delay", "60", "1"});
}

void press_key(const std::string& key) { xdo({"key", key}); }

// "--": a text that begins with "-" is text, not an option.
void type_text(const std::string& text) { xdo({"type", "--delay", "20", "--", text}); }

void drag(int x0, int y0, int x1, int y1) {
  xdo({"mousemove", std::to_string(x0), std::to_string(y0), "mousedown", "1"});
  const int steps = 8;
  for (int i = 1; i <= steps; ++i) {
    int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
    xdo({"mousemove", std::to_string(x), std::to_string(y)});
  }
  xdo({"mouseup", "1"});
}

namespace {
// Other programs' windows come and go while they are listed (Wine's above
// all): a window that has gone is skipped, not a reason to end the test.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

std::vector<WindowInfo> list_windows(const std::string* name) {
  ensure_display();
  std::vector<WindowInfo> out;
  Connection c;
  Display* d = c.display;
  if (!d) return out;
  XSetErrorHandler(ignore_x_error);
  Window root_ret, parent;
  Window* kids = nullptr;
  unsigned n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &kids, &n);
  for (unsigned i = 0; i < n; ++i) {
    char* wname = nullptr;
    if (!XFetchName(d, kids[i], &wname) || !wname) continue;
    std::string s = wname;
    XFree(wname);
    if (name && s != *name) continue;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, kids[i], &a)) continue;
    out.push_back({kids[i], a.x, a.y, a.width, a.height, a.map_state == IsViewable, s});
  }
  if (kids) XFree(kids);
  return out;
}
}  // namespace

std::vector<WindowInfo> find_windows(const std::string& name) { return list_windows(&name); }

bool window_mapped(const std::string& name) {
  for (const auto& w : find_windows(name))
    if (w.mapped) return true;
  return false;
}

std::vector<WindowInfo> find_windows_mapped() {
  std::vector<WindowInfo> out;
  for (auto& w : list_windows(nullptr))
    if (w.mapped && !w.name.empty()) out.push_back(w);
  return out;
}

std::optional<WindowInfo> wait_for_window(const std::string& name, int timeout_ms) {
  std::optional<WindowInfo> found;
  wait_until(
      [&] {
        for (const auto& w : find_windows(name))
          if (w.mapped) found = w;
        return found.has_value();
      },
      std::chrono::milliseconds(timeout_ms));
  return found;
}

namespace {
// Climbs from w to the child of the root that holds it.
Window child_of_root(Display* d, Window w) {
  const Window root = DefaultRootWindow(d);
  while (w != None && w != PointerRoot && w != root) {
    Window root_ret = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root_ret, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}
}  // namespace

unsigned long focused_toplevel() {
  ensure_display();
  Connection c;
  Display* d = c.display;
  if (!d) return 0;
  Window w = 0;
  int revert = 0;
  XGetInputFocus(d, &w, &revert);
  w = child_of_root(d, w);
  return w;
}

void focus_root() {
  ensure_display();
  Connection c;
  if (c.display) XSetInputFocus(c.display, DefaultRootWindow(c.display), RevertToPointerRoot, CurrentTime);
}

unsigned long toplevel_of(unsigned long window) {
  ensure_display();
  Connection c;
  Display* d = c.display;
  if (!d) return 0;
  Window w = child_of_root(d, window);
  return w;
}

std::optional<double> window_opacity(unsigned long id) {
  Connection c;
  Display* d = c.display;
  if (!d) return std::nullopt;
  Atom prop = XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  std::optional<double> out;
  if (XGetWindowProperty(d, id, prop, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data && items == 1) {
    // Xlib hands 32-bit items over as longs, sign-extended: keep the low 32 bits.
    out = static_cast<double>(*reinterpret_cast<unsigned long*>(data) & 0xffffffffUL) / 0xffffffffUL;
  }
  if (data) XFree(data);
  return out;
}

bool close_error_box(std::chrono::milliseconds timeout) {
  auto box = wait_for_window("Error", static_cast<int>(timeout.count()));
  if (!box) return false;
  // Without a window manager nothing gives a new window the keyboard.
  xdo({"windowfocus", "--sync", std::to_string(box->id)});
  press_key("Return");
  return wait_until([] { return !window_mapped("Error"); }, timeout);
}

}  // namespace orv::test
