// A long run of the real program with everything on, watching its memory and
// open files:
//   - a logo whose animation switches between spin and roll (through the
//     menu) while each runs at a 200 ms interval;
//   - the blurred background and the colour blend;
//   - LED output to a local display;
//   - a followed text file rewritten every few seconds.
// Usage (on a display, see scripts/soak): bench_soak path/to/orvanta minutes
#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app_dir.hpp"
#include "ticker/text_ticker.hpp"
#include "tk/interp.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::make_app_dir;
using bench::run_quiet;
using bench::spawn;

namespace {

using bench::rss_kb;

long private_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  long kb = 0;
  while (std::getline(in, line))
    if (line.rfind("Private_", 0) == 0) kb += std::stol(line.substr(line.find(':') + 1));
  return kb;
}

int open_fds(pid_t pid) {
  int n = 0;
  std::error_code ec;
  for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) ++n;
  return n;
}

// The descriptors the program keeps: the fewest open over a second of
// readings. A connection of the moment (the LED display's) is open in some
// readings only; a leaked descriptor is open in all of them.
int kept_fds(pid_t pid) {
  int fewest = open_fds(pid);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(50ms);
    fewest = std::min(fewest, open_fds(pid));
  }
  return fewest;
}

// Entry centres of the ticker's menus, measured on an identical menu here.
struct Layout {
  int main_width = 0;
  int logo_entry_y = 0;            // "🎬 Logo Animation", relative to the menu's top
  int rotation_y = 0, roll_y = 0;  // in the cascade, relative to its first entry
};

Layout measure_menu(const fs::path& dir) {
  Layout l;
  tk::Interp tk;
  orv::TextTicker t(tk, orv::TickerOptions{dir / "probe-settings.txt", nullptr});
  tk.update_idletasks();
  auto center = [&](const std::string& m, int i) {
    int top = tk.call({m, "yposition", i}).as_int();
    int bottom = tk.call({m, "yposition", i + 1}).as_int();
    return (top + bottom) / 2;
  };
  l.main_width = tk.call({"winfo", "reqwidth", ".menu"}).as_int();
  l.logo_entry_y = center(".menu", 11);
  int first = center(".menu.logo", 0);
  l.rotation_y = center(".menu.logo", 2) - first;
  l.roll_y = center(".menu.logo", 3) - first;
  return l;
}

void choose_mode(const Layout& l, bool rotation) {
  const int x = 300, y = 30;
  run_quiet({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "3"});
  std::this_thread::sleep_for(300ms);
  run_quiet({"xdotool", "mousemove", std::to_string(x + 40), std::to_string(y + l.logo_entry_y)});
  std::this_thread::sleep_for(400ms);
  int target = y + l.logo_entry_y + (rotation ? l.rotation_y : l.roll_y);
  run_quiet({"xdotool", "mousemove", std::to_string(x + l.main_width + 10), std::to_string(y + l.logo_entry_y),
             "mousemove", std::to_string(x + l.main_width + 40), std::to_string(target), "click", "1"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !getenv("DISPLAY")) {
    std::fprintf(stderr, "usage: DISPLAY=... %s path/to/orvanta minutes\n", argv[0]);
    return 2;
  }
  const fs::path exe_src = fs::absolute(argv[1]);
  const double minutes = std::stod(argv[2]);
  const fs::path dir = make_app_dir(exe_src, "", "orvanta-soak");
  if (run_quiet({"convert", "-size", "200x100", "gradient:red-blue", (dir / "logo.png").string()}) != 0) {
    std::fprintf(stderr, "ImageMagick's convert is needed for the logo\n");
    return 1;
  }
  const fs::path text = dir / "news.txt";
  std::ofstream(text) << "Soak test text 0";

  httplib::Server display;
  display.set_tcp_nodelay(true);
  std::atomic<long> delivered{0};
  display.Post("/display", [&](const httplib::Request&, httplib::Response& res) {
    ++delivered;
    res.set_content("{}", "application/json");
  });
  int port = display.bind_to_any_port("127.0.0.1");
  std::thread server([&] { display.listen_after_bind(); });

  const Layout layout = measure_menu(dir);
  std::ofstream(dir / "settings.txt")
      << R"({"logo_path": ")" << (dir / "logo.png").string()
      << R"(", "logo_animation_enabled": true, "logo_animation_mode": "rotation", "logo_animation_interval": 200,)"
      << R"( "gaussian_blur_enabled": true, "color_blend_enabled": true, "color_blend_mode": "gradient",)"
      << R"( "led_enabled": true, "led_type": "network", "led_ip": "127.0.0.1", "led_port_num": )" << port
      << R"(, "loaded_text_file_path": ")" << text.string() << R"("})";

  pid_t pid = spawn({(dir / "orvanta").string()}, dir);
  std::this_thread::sleep_for(20s);  // settle: effects built, link up, first cycles done
  const long rss0 = rss_kb(pid), priv0 = private_kb(pid);
  const int fds0 = kept_fds(pid);
  const long delivered0 = delivered;
  std::printf("start (after 20 s): RSS %ld KiB, private %ld KiB, open fds %d\n", rss0, priv0, fds0);
  std::fflush(stdout);

  auto end = Clock::now() + std::chrono::duration<double, std::ratio<60>>(minutes);
  bool rotation = true;
  int switches = 0, rewrites = 0;
  auto next_switch = Clock::now() + 10s, next_rewrite = Clock::now() + 3s;
  while (Clock::now() < end) {
    std::this_thread::sleep_for(200ms);
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::printf("the program ended early\n");
      return 1;
    }
    if (Clock::now() >= next_switch) {
      rotation = !rotation;
      choose_mode(layout, rotation);
      ++switches;
      next_switch = Clock::now() + 10s;
    }
    if (Clock::now() >= next_rewrite) {
      std::ofstream(text) << "Soak test text " << ++rewrites;
      next_rewrite = Clock::now() + 3s;
    }
  }
  const long rss1 = rss_kb(pid), priv1 = private_kb(pid);
  const int fds1 = kept_fds(pid);
  std::printf("end (after %.1f min): RSS %ld KiB, private %ld KiB, open fds %d\n", minutes, rss1, priv1, fds1);
  std::printf("growth: RSS %+ld KiB, private %+ld KiB (goal <= 1024 KiB); fds %+d (goal: no growth)\n", rss1 - rss0,
              priv1 - priv0, fds1 - fds0);
  std::printf("mode switches %d, text rewrites %d, LED deliveries %ld\n", switches, rewrites,
              static_cast<long>(delivered) - delivered0);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  display.stop();
  server.join();
  fs::remove_all(dir);
  bool ok = rss1 - rss0 <= 1024 && fds1 <= fds0;
  std::printf("%s\n", ok ? "goals met" : "GOALS MISSED");
  return ok ? 0 : 1;
}
