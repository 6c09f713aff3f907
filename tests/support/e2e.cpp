/*
 * Drives the built ticker from outside, as a user would, with clicks, keys, window lookups and
 * screenshots. RunningTicker owns the process and counts it as started only once its main loop is
 * announced and its strip window is found. The wait helpers poll the screen or the focus until a
 * state holds or time runs out. Click positions come from menu_layout and measure_window, which
 * build a TextTicker inside the test process and ask Tk for its geometry. A global test
 * environment sets up the network and the lock before any test runs.
 */
#include "support/e2e.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include "support/e2e_lock.hpp"
#include "support/own_network.hpp"
#include "support/wait.hpp"
#include "ticker/text_ticker.hpp"

namespace orv::test {

RunningTicker::RunningTicker(const std::string& settings) {
  ensure_display();
  if (!settings.empty()) app.write_settings(settings);
  start();
}

RunningTicker::~RunningTicker() {
  // Killed and then waited for, so that the process is normally gone before the app directory is
  // removed.
  if (proc && proc->running()) {
    proc->kill(9);
    proc->wait(std::chrono::seconds(5));
  }
}

void RunningTicker::start() {
  proc = app.start();
  // An early exit also ends the wait, so a failed start is noticed at once and not after 10 s.
  const bool started =
      wait_until([&] { return proc->out().find("Starting main loop...") != std::string::npos || !proc->running(); },
                 std::chrono::seconds(10));
  if (!started || !proc->running()) {
    // A start that ends at once with nothing to say is a second start: some
    // other ticker holds the single-instance port.
    const std::optional<int> ended = proc->running() ? std::nullopt : proc->wait(std::chrono::seconds(0));
    const std::string how = ended ? "it ended with status " + std::to_string(*ended) : "no main loop after 10 s";
    throw std::runtime_error("the ticker did not start (" + how + "): " + proc->out() + proc->err());
  }
  auto w = wait_for_window("Text Ticker");
  if (!w) throw std::runtime_error("no strip window");
  // A snapshot: escape() clicks by this position, which is not refreshed if the strip moves or
  // changes height later.
  window = *w;
}

void RunningTicker::restart() {
  // This only waits; the caller must already have made the program end. The settings in the app
  // directory carry over to the new run.
  wait_exit();
  start();
}

std::optional<int> RunningTicker::wait_exit(int timeout_ms) {
  return proc->wait(std::chrono::milliseconds(timeout_ms));
}

void RunningTicker::escape() { click_strip_and_escape(window.x + 400, window.y + window.height / 2); }

bool wait_for_strip_focus(std::chrono::milliseconds timeout) {
  return wait_until(
      [] {
        const auto strip = find_windows("Text Ticker");
        return !strip.empty() && focused_toplevel() == strip.front().id;
      },
      timeout);
}

bool wait_for_focus(const std::string& name, std::chrono::milliseconds timeout) {
  return wait_until(
      [&] {
        const unsigned long focus = focused_toplevel();
        for (const auto& w : find_windows(name))
          if (w.mapped && w.id == focus) return true;
        return false;
      },
      timeout);
}

bool menu_bg(Pixel p) { return p == Pixel{0x0a, 0x0a, 0x0a}; }

std::optional<WindowInfo> wait_for_menu(const std::string& name, std::chrono::milliseconds timeout) {
  std::optional<WindowInfo> menu;
  // Drawn: most of it shows the background (entries are text on it).
  const bool shown = wait_until(
      [&] {
        // Cleared on each try, so a menu seen earlier but gone now is not returned.
        menu.reset();
        for (const auto& w : find_windows(name))
          if (w.mapped) menu = w;
        if (!menu) return false;
        const int bg = Screenshot().count(std::max(menu->x, 0), std::max(menu->y, 0),
                                          std::min(menu->x + menu->width, kScreenWidth),
                                          std::min(menu->y + menu->height, kScreenHeight), menu_bg);
        // Passes when more than a third of the menu's area is background: a 150 by 200 menu needs
        // over 10000 such pixels. The area is the full one while the count stops at the screen
        // edge, so a menu mostly off the screen does not pass.
        return bg * 3 > menu->width * menu->height;
      },
      timeout);
  return shown ? menu : std::nullopt;
}

bool wait_for_menu_closed(const std::string& name, std::chrono::milliseconds timeout) {
  return wait_until([&] { return !window_mapped(name); }, timeout);
}

// Looks at the first mapped window with this title only. The result is 0 both when there is no
// such window and when it shows no red. For the test below, (200, 100, 100) counts, but (200, 150,
// 100) does not, as 200 is not above 150 + 60.
int warning_red_in(const std::string& title) {
  for (const auto& w : find_windows(title)) {
    if (!w.mapped) continue;
    // The warning's letters are smoothed: reddish, not exactly its colour.
    auto red = [](Pixel p) { return p.r > 150 && p.r > p.g + 60 && p.r > p.b + 60; };
    return Screenshot().count(std::max(w.x, 0), std::max(w.y, 0), std::min(w.x + w.width, kScreenWidth),
                              std::min(w.y + w.height, kScreenHeight), red);
  }
  return 0;
}

void click_strip_and_escape(int x, int y) {
  click(x, y);
  // The focus is taken after the click has been handled.
  if (!wait_for_strip_focus()) ADD_FAILURE() << "the strip did not take the keyboard focus";
  press_key("Escape");
}

const MenuLayout& menu_layout(const std::string& path) {
  static std::map<std::string, MenuLayout> cache;
  // The first call measures all five menus, and later calls only look them up. A path outside the
  // list makes at() throw.
  if (cache.empty()) {
    ensure_display();
    TempDir dir;
    tk::Interp tk;
    {
      // Declared after dir and tk, so it is destroyed before the interpreter and the directory it
      // uses.
      TextTicker t(tk, TickerOptions{dir / "settings.txt", nullptr});
      tk.update_idletasks();
      for (const std::string m : {".menu", ".menu.queue", ".menu.direction", ".menu.logo", ".menu.led"}) {
        MenuLayout layout;
        layout.width = tk.call({"winfo", "reqwidth", m}).as_int();
        int height = tk.call({"winfo", "reqheight", m}).as_int();
        int last = tk.call({m, "index", "end"}).as_int();
        for (int i = 0; i <= last; ++i) {
          int top = tk.call({m, "yposition", i}).as_int();
          // An entry ends where the next begins; the last has no next, so the menu's height less 3
          // stands in. With tops at 4 and 26, the first centre is 15.
          int bottom = i < last ? tk.call({m, "yposition", i + 1}).as_int() : height - 3;
          bool separator = tk.call({m, "type", i}).str() == "separator";
          // Separators keep a slot, marked -1, so that the vectors' indices match Tk's entry
          // indices.
          layout.center_y.push_back(separator ? -1 : (top + bottom) / 2);
          layout.enabled.push_back(!separator && tk.call({m, "entrycget", i, "-state"}).str() != "disabled");
        }
        cache[m] = layout;
      }
    }
  }
  return cache.at(path);
}

// Opens the menu with a right click at (300, 30), taking that point as its top left corner, then
// clicks through. Both entry numbers are Tk indices and must not name separators. A failed ASSERT
// leaves only this function, so the caller carries on unless it checks for failures.
void choose_from_cascade(int cascade_entry, const std::string& cascade, int entry) {
  const auto& main = menu_layout(".menu");
  const auto& layout = menu_layout(cascade);
  const int menu_right = 300 + main.width;
  const int cascade_y = 30 + main.center_y[cascade_entry];
  auto menu_shows = [](int x0, int y0, int x1, int y1) {
    return [=] { return Screenshot().count(x0, y0, x1, y1, menu_bg) > 100; };
  };
  click(300, 30, 3);
  ASSERT_TRUE(wait_until(menu_shows(305, 35, menu_right - 5, 60), std::chrono::seconds(5)));
  click(300 + 40, cascade_y);
  // (Its first entry is drawn active: look below it.)
  ASSERT_TRUE(
      wait_until(menu_shows(menu_right + 5, cascade_y + 15, menu_right + 60, cascade_y + 40), std::chrono::seconds(5)));
  // The cascade's first entry lines up with the entry that opened it, so the target is offset from
  // there. With cascade_y 80 and centres 13 and 57, the click lands at 80 - 13 + 57 = 124.
  click(menu_right + 40, cascade_y - layout.center_y[0] + layout.center_y[entry]);
  ASSERT_TRUE(wait_until([&] { return !menu_shows(305, 35, menu_right - 5, 60)(); }, std::chrono::seconds(5)));
}

// Searches direct children of the root window only, and returns an empty string when none matches.
std::string toplevel_titled(tk::Interp& tk, const std::string& title) {
  for (const auto& child : tk.call({"winfo", "children", "."}).elements())
    if (tk.call({"winfo", "class", child}).str() == "Toplevel" && tk.call({"wm", "title", child}).str() == title)
      return child.str();
  return "";
}

std::map<std::string, WidgetRect> measure_window(const std::function<std::string(TextTicker&)>& open,
                                                 const std::vector<std::string>& widgets) {
  ensure_display();
  TempDir dir;
  tk::Interp tk;
  TextTicker t(tk, TickerOptions{dir / "settings.txt", nullptr});
  const std::string w = open(t);
  // Tk computes layout in idle callbacks; before they run, a new widget reports a width and height
  // of 1.
  tk.update_idletasks();
  const int x0 = tk.call({"winfo", "rootx", w}).as_int(), y0 = tk.call({"winfo", "rooty", w}).as_int();
  std::map<std::string, WidgetRect> out;
  for (const auto& name : widgets) {
    // Names are path suffixes appended to the window's own path, so each needs its leading dot.
    const std::string p = w + name;
    out[name] = {tk.call({"winfo", "rootx", p}).as_int() - x0, tk.call({"winfo", "rooty", p}).as_int() - y0,
                 tk.call({"winfo", "width", p}).as_int(), tk.call({"winfo", "height", p}).as_int()};
  }
  return out;
}

namespace {

class OneAtATime : public ::testing::Environment {
 public:
  // The tickers started here keep to a network of their own, where no other
  // one holds the single-instance port; the runs of several checkouts still
  // take turns, so that they do not slow one another down.
  void SetUp() override {
    enter_own_network();
    lock_ = std::make_unique<E2eLock>();
  }
  void TearDown() override { lock_.reset(); }

 private:
  std::unique_ptr<E2eLock> lock_;
};

// The variable exists for its initialiser, which registers the environment before main runs.
// GoogleTest takes ownership and deletes it.
[[maybe_unused]] ::testing::Environment* const one_at_a_time = ::testing::AddGlobalTestEnvironment(new OneAtATime);

}  // namespace
}  // namespace orv::test
