#include "support/e2e.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "support/wait.hpp"
#include "ticker/text_ticker.hpp"

namespace orv::test {

RunningTicker::RunningTicker(const std::string& settings) {
  ensure_display();
  if (!settings.empty()) app.write_settings(settings);
  start();
}

RunningTicker::~RunningTicker() {
  if (proc && proc->running()) {
    proc->kill(9);
    proc->wait(std::chrono::seconds(5));
  }
}

void RunningTicker::start() {
  proc = app.start();
  if (!proc->wait_for_output("Starting main loop...", std::chrono::seconds(10)))
    throw std::runtime_error("the ticker did not start: " + proc->out() + proc->err());
  auto w = wait_for_window("Text Ticker");
  if (!w) throw std::runtime_error("no strip window");
  window = *w;
}

void RunningTicker::restart() {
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
        menu.reset();
        for (const auto& w : find_windows(name))
          if (w.mapped) menu = w;
        if (!menu) return false;
        const int bg = Screenshot().count(std::max(menu->x, 0), std::max(menu->y, 0),
                                          std::min(menu->x + menu->width, kScreenWidth),
                                          std::min(menu->y + menu->height, kScreenHeight), menu_bg);
        return bg * 3 > menu->width * menu->height;
      },
      timeout);
  return shown ? menu : std::nullopt;
}

bool wait_for_menu_closed(const std::string& name, std::chrono::milliseconds timeout) {
  return wait_until([&] { return !window_mapped(name); }, timeout);
}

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
  if (cache.empty()) {
    ensure_display();
    TempDir dir;
    tk::Interp tk;
    {
      TextTicker t(tk, TickerOptions{dir / "settings.txt", nullptr});
      tk.update_idletasks();
      for (const std::string m : {".menu", ".menu.queue", ".menu.direction", ".menu.logo", ".menu.led"}) {
        MenuLayout layout;
        layout.width = tk.call({"winfo", "reqwidth", m}).as_int();
        int height = tk.call({"winfo", "reqheight", m}).as_int();
        int last = tk.call({m, "index", "end"}).as_int();
        for (int i = 0; i <= last; ++i) {
          int top = tk.call({m, "yposition", i}).as_int();
          int bottom = i < last ? tk.call({m, "yposition", i + 1}).as_int() : height - 3;
          bool separator = tk.call({m, "type", i}).str() == "separator";
          layout.center_y.push_back(separator ? -1 : (top + bottom) / 2);
          layout.enabled.push_back(!separator && tk.call({m, "entrycget", i, "-state"}).str() != "disabled");
        }
        cache[m] = layout;
      }
    }
  }
  return cache.at(path);
}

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
  tk.update_idletasks();
  const int x0 = tk.call({"winfo", "rootx", w}).as_int(), y0 = tk.call({"winfo", "rooty", w}).as_int();
  std::map<std::string, WidgetRect> out;
  for (const auto& name : widgets) {
    const std::string p = w + name;
    out[name] = {tk.call({"winfo", "rootx", p}).as_int() - x0, tk.call({"winfo", "rooty", p}).as_int() - y0,
                 tk.call({"winfo", "width", p}).as_int(), tk.call({"winfo", "height", p}).as_int()};
  }
  return out;
}

namespace {

// Only one Orvanta runs per machine (the single-instance port is the
// machine's), so end-to-end runs of different checkouts take turns.
class OneAtATime : public ::testing::Environment {
 public:
  void SetUp() override {
    fd_ = ::open("/tmp/orvanta-e2e.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      std::fprintf(stderr, "waiting for another end-to-end run to finish...\n");
      ::flock(fd_, LOCK_EX);
    }
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

[[maybe_unused]] ::testing::Environment* const one_at_a_time = ::testing::AddGlobalTestEnvironment(new OneAtATime);

}  // namespace
}  // namespace orv::test
