#pragma once
// Driving the screen like a person (xdotool), and reading what X knows about
// windows.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

void xdo(const std::vector<std::string>& args);  // xdotool with these arguments
void click(int x, int y, int button = 1);
void double_click(int x, int y);
void press_key(const std::string& key);
void type_text(const std::string& text);
void drag(int x0, int y0, int x1, int y1);

struct WindowInfo {
  unsigned long id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool mapped = false;
  std::string name;
};
// Top-level windows (children of the root) with the given name, mapped ones.
std::vector<WindowInfo> find_windows(const std::string& name);
// Whether a top-level window with this name is mapped.
bool window_mapped(const std::string& name);
// Every mapped top-level window that has a name.
std::vector<WindowInfo> find_windows_mapped();
// Waits for a mapped top-level window with this name.
std::optional<WindowInfo> wait_for_window(const std::string& name, int timeout_ms = 5000);
// Waits for the program's message box titled "Error", gives it the keyboard
// and presses Return (its OK), then waits until it has gone. False when no
// box came, or it stayed.
bool close_error_box(std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The top-level window (a child of the root) that holds the X keyboard focus;
// 0 when the focus is None, PointerRoot or the root itself.
unsigned long focused_toplevel();
// Puts the keyboard focus on the root window, where it goes when the window
// that held it closes.
void focus_root();
// The child of the root that holds `window` (0 when there is none).
unsigned long toplevel_of(unsigned long window);
// The X property _NET_WM_WINDOW_OPACITY of a window, as a fraction.
std::optional<double> window_opacity(unsigned long id);

}  // namespace orv::test
