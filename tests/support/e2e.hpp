#pragma once
// End-to-end helpers: the built program running from a temporary app
// directory on the virtual display, and the menu's layout for clicking it.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/app_dir.hpp"
#include "support/display.hpp"
#include "support/process.hpp"
#include "support/xdo.hpp"
#include "ticker/text_ticker.hpp"

namespace orv::test {

class RunningTicker {
 public:
  // Writes `settings` (when not empty), starts the program and waits for its
  // strip to be mapped and the main loop to run.
  explicit RunningTicker(const std::string& settings = "");
  ~RunningTicker();

  TempAppDir app;
  std::unique_ptr<Process> proc;
  WindowInfo window;

  // Starts the program again in the same directory (after it ended).
  void restart();
  // Waits for the process to end; its exit status.
  std::optional<int> wait_exit(int timeout_ms = 5000);
  // Clicks the strip (which takes the keyboard focus) and presses Escape.
  void escape();

 private:
  void start();
};

// Waits until the X keyboard focus is on the strip (the window "Text
// Ticker" of the display in DISPLAY); false when it does not come in time.
bool wait_for_strip_focus(std::chrono::milliseconds timeout = std::chrono::seconds(3));

// Waits until the top-level window with this name that holds the X keyboard
// focus is mapped: a dialog that has taken the focus is ready for typing.
bool wait_for_focus(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(3));

// The pixel colour of the menus' background.
bool menu_bg(Pixel p);
// Waits until the menu window `name` is mapped and drawn (Tk names a menu's
// window by the last word of its path: "menu", "direction", "logo", "led").
std::optional<WindowInfo> wait_for_menu(const std::string& name = "menu",
                                        std::chrono::milliseconds timeout = std::chrono::seconds(3));
// Waits until no menu window with this name is mapped.
bool wait_for_menu_closed(const std::string& name = "menu",
                          std::chrono::milliseconds timeout = std::chrono::seconds(3));

// Pixels of the warning red (the number prompt's warning text, also its
// Cancel button) in the mapped window titled `title`; 0 when it is not there.
int warning_red_in(const std::string& title);

// Clicks the strip at (x, y) on the screen, which takes the keyboard focus,
// and presses Escape once the strip holds it: the ticker saves its settings
// and ends.
void click_strip_and_escape(int x = 400, int y = 30);

// Where the entries of a menu of the ticker lie, relative to the menu's top
// left corner: measured once on an identical menu built in this process.
struct MenuLayout {
  int width = 0;
  std::vector<int> center_y;  // per entry index (-1 for separators)
  std::vector<bool> enabled;  // per entry index (false for separators)
};
const MenuLayout& menu_layout(const std::string& path);  // ".menu", ".menu.direction", ...

// Right-clicks the strip at (300, 30), clicks the menu's entry
// `cascade_entry`, which opens the cascade menu `cascade` (".menu.logo"),
// clicks the cascade's entry `entry` and waits until the menu has closed.
// Each step waits for what it opens: the menu, then the cascade beside it.
void choose_from_cascade(int cascade_entry, const std::string& cascade, int entry);

// Where widgets lie in a window the ticker opens, relative to the window's
// top left corner: measured on the same window opened by a ticker built in
// this process. `open` opens it and returns the window's path; `widgets` are
// paths below it (".content.blend.check").
struct WidgetRect {
  int x = 0, y = 0, width = 0, height = 0;
  int center_x() const { return x + width / 2; }
  int center_y() const { return y + height / 2; }
};
std::map<std::string, WidgetRect> measure_window(const std::function<std::string(TextTicker&)>& open,
                                                 const std::vector<std::string>& widgets);

// The path of the toplevel titled `title` under the root, or "".
std::string toplevel_titled(tk::Interp& tk, const std::string& title);

}  // namespace orv::test
