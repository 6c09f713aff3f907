// Start-up against the toolkit's floor, from exec to the strip being mapped
// and to the first paint of the strip's text on the screen (and, with a saved
// logo, to the logo's first paint): for the program (also with a content
// queue of pictures whose sizes the queue file leaves out, and with a saved
// logo), for the same strip built by bare Tk (wish8.6 running tk_strip.tcl,
// also with the same logo) and for a bare Xlib window of the same size (the
// map only). Each is started RUNS times (default 5), all in turn, so that a
// drift in the machine's speed touches all of them alike; medians are
// printed, and the program's medians over bare Tk's.
//
// The text is read off the screen: every contender draws it at the strip's
// left end (the program scrolling to the right, so it stands there at once),
// white on black, and the root is made black first, so the first white pixel
// in the strip is the text's. The logo is a red picture.
//
// Exit status 1 when a contender showed no window, text or logo within 10 s
// (nothing measured); a ratio over its target is printed as MISSED.
//
// Usage: bench_startup_floor path/to/orvanta [RUNS]
// Run as root, it moves itself into a network namespace of its own first, so
// that the single-instance port of a ticker running elsewhere on the machine
// cannot turn the measured starts into second instances.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_dir.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kTitle = "Text Ticker";

// The bare Xlib contender: an override-redirect window 60 px high across the
// screen, named like the strip; it waits to be killed.
int xlib_window() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  int screen = DefaultScreen(d);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = BlackPixel(d, screen);
  Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, DisplayWidth(d, screen), 60, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XStoreName(d, w, kTitle);
  XMapWindow(d, w);
  XFlush(d);
  pause();
  return 0;
}

// What a contender paints, and where it is looked for.
enum Paints { kMapOnly = 0, kText = 1, kLogo = 2 };
constexpr int kLookWidth = 800;  // the strip's left end: the logo and the start of the text

struct Contender {
  std::string name;
  std::vector<std::string> args;
  int paints;
  std::vector<double> map, text, logo;  // ms from exec; -1: not seen
};

struct Start {
  double map = -1, text = -1, logo = -1;
};

// Whether the strip's left end shows the text's white and the logo's red.
void look(Display* d, bool& text, bool& logo) {
  const int w = std::min(kLookWidth, DisplayWidth(d, DefaultScreen(d)));
  XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, w, 60, AllPlanes, ZPixmap);
  if (!img) return;
  for (int y = 0; y < 60 && !(text && logo); ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      const auto r = static_cast<int>((p >> 16) & 255), g = static_cast<int>((p >> 8) & 255),
                 b = static_cast<int>(p & 255);
      if (r >= 200 && g >= 200 && b >= 200) text = true;
      if (r >= 200 && g <= 60 && b <= 60) logo = true;
    }
  }
  XDestroyImage(img);
}

// One start: from fork/exec until a window named like the strip is mapped,
// then until its text (and logo) first show; -1 for what does not come
// within 10 s.
Start start_once(const Contender& c) {
  Display* d = XOpenDisplay(nullptr);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, True);
  auto t0 = Clock::now();
  auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
  pid_t pid = bench::spawn(c.args);
  Start got;
  double& ms = got.map;
  while (Clock::now() - t0 < std::chrono::seconds(10)) {
    if (!XPending(d)) {
      // Also notice a contender that ended without a window.
      int st;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(ConnectionNumber(d), &fds);
      timeval tv{0, 10000};
      select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
      continue;
    }
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type != MapNotify) continue;
    char* name = nullptr;
    if (XFetchName(d, ev.xmap.window, &name) && name) {
      bool match = std::strcmp(name, kTitle) == 0;
      XFree(name);
      if (match) {
        ms = since();
        break;
      }
    }
  }
  // Then the screen, every 2 ms, until what the contender paints has shown.
  const bool want_text = c.paints & kText, want_logo = c.paints & kLogo;
  while (ms >= 0 && ((want_text && got.text < 0) || (want_logo && got.logo < 0)) &&
         Clock::now() - t0 < std::chrono::seconds(10)) {
    bool text = false, logo = false;
    look(d, text, logo);
    const double now = since();
    if (want_text && text && got.text < 0) got.text = now;
    if (want_logo && logo && got.logo < 0) got.logo = now;
    usleep(2000);
  }
  XCloseDisplay(d);
  if (pid > 0) {
    kill(pid, SIGKILL);
    int st;
    waitpid(pid, &st, 0);
  }
  return got;
}

// The root made black: a root window's default pattern holds white pixels.
void black_root() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  XSetWindowBackground(d, DefaultRootWindow(d), BlackPixel(d, DefaultScreen(d)));
  XClearWindow(d, DefaultRootWindow(d));
  XCloseDisplay(d);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--xlib-window") == 0) return xlib_window();
  if (argc < 2 || !getenv("DISPLAY")) {
    std::fprintf(stderr, "usage: DISPLAY=... %s path/to/orvanta [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (!bench::private_network()) std::printf("(not root: the program shares the machine's single-instance port)\n");
  // The text scrolls to the right: it stands at the strip's left end at once.
  const std::string right = R"({"text_direction": "right")";
  fs::path dir = bench::make_app_dir(fs::absolute(argv[1]), right + "}");
  fs::path queue_dir = bench::make_app_dir(fs::absolute(argv[1]), right + "}");
  {
    const std::string picture = ORVANTA_BENCH_DIR "/../docs/screenshots/queue-image.png";
    std::ofstream queue(queue_dir / "content_queue.json");
    queue << "[";
    for (int i = 0; i < 3; ++i) queue << (i ? ", " : "") << "{\"type\": \"image\", \"path\": \"" << picture << "\"}";
    queue << "]\n";
  }
  // A red logo of the strip's height: bare Tk shows it as it is, the program
  // through its picture pipeline.
  const fs::path logo = dir / "logo.png";
  if (bench::run_quiet({"convert", "-size", "120x60", "xc:#ff0000", logo.string()}) != 0) {
    std::printf("bench_startup_floor: FAILED: cannot make the logo picture (ImageMagick's convert)\n");
    return 1;
  }
  fs::path logo_dir = bench::make_app_dir(fs::absolute(argv[1]), right + R"(, "logo_animation_enabled": false, )" +
                                                                     R"("logo_path": ")" + logo.string() + "\"}");
  // Tk's input method would parse the locale's Compose table; the program
  // skips it the same way.
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  black_root();

  const std::string strip = ORVANTA_BENCH_DIR "/tk_strip.tcl";
  std::vector<Contender> all = {
      {"Orvanta", {(dir / "orvanta").string()}, kText, {}, {}, {}},
      {"Orvanta, pictures", {(queue_dir / "orvanta").string()}, kText, {}, {}, {}},
      {"Orvanta, saved logo", {(logo_dir / "orvanta").string()}, kText | kLogo, {}, {}, {}},
      {"bare Tk (wish8.6)", {"wish8.6", strip}, kText, {}, {}, {}},
      {"bare Tk, logo", {"wish8.6", strip, logo.string()}, kText | kLogo, {}, {}, {}},
      {"bare Xlib window", {fs::canonical("/proc/self/exe").string(), "--xlib-window"}, kMapOnly, {}, {}, {}},
  };
  // One start of each, not counted: the files are in the page cache after it.
  for (auto& c : all) start_once(c);
  for (int i = 0; i < runs; ++i) {
    for (auto& c : all) {
      const Start s = start_once(c);
      c.map.push_back(s.map);
      c.text.push_back(s.text);
      c.logo.push_back(s.logo);
    }
  }
  fs::remove_all(queue_dir);
  fs::remove_all(logo_dir);
  fs::remove_all(dir);

  std::printf("exec to strip mapped / its text painted / its logo painted, %d starts each, in turn (medians):\n", runs);
  bool measured = true;
  auto missing = [](const std::vector<double>& v) { return std::count(v.begin(), v.end(), -1.0) > 0; };
  for (const auto& c : all) {
    const char* why = missing(c.map)                          ? "did not map its window"
                      : (c.paints & kText) && missing(c.text) ? "did not paint its text"
                      : (c.paints & kLogo) && missing(c.logo) ? "did not paint its logo"
                                                              : nullptr;
    if (why) {
      std::printf("  %-20s %s within 10 s: NOT MEASURED\n", c.name.c_str(), why);
      measured = false;
      continue;
    }
    auto [lo, hi] = std::minmax_element(c.map.begin(), c.map.end());
    std::printf("  %-20s map %6.1f ms (min %.1f, max %.1f)", c.name.c_str(), median(c.map), *lo, *hi);
    if (c.paints & kText) std::printf("  text %6.1f ms", median(c.text));
    if (c.paints & kLogo) std::printf("  logo %6.1f ms", median(c.logo));
    std::printf("\n");
  }
  if (!measured) {
    std::printf("bench_startup_floor: FAILED: some figures were not measured (see above)\n");
    return 1;
  }
  auto ratio = [](const char* what, double r, double target) {
    std::printf("  %-52s %.2f (target <= %.2f) %s\n", what, r, target, r <= target ? "ok" : "MISSED");
  };
  const Contender &plain = all[0], &pictures = all[1], &with_logo = all[2], &tk = all[3], &tk_logo = all[4];
  ratio("Orvanta / bare Tk, mapped", median(plain.map) / median(tk.map), 1.15);
  ratio("Orvanta with a queue of pictures / bare Tk, mapped", median(pictures.map) / median(tk.map), 1.15);
  ratio("Orvanta / bare Tk, text painted", median(plain.text) / median(tk.text), 1.2);
  ratio("Orvanta with a saved logo / bare Tk, text painted", median(with_logo.text) / median(tk_logo.text), 1.2);
  ratio("Orvanta with a saved logo / bare Tk, logo painted", median(with_logo.logo) / median(tk_logo.logo), 1.2);
  return 0;
}
