// Measures the running program on the current (virtual) display:
//   - from exec to the strip being mapped,
//   - private and resident memory 2 s after start,
//   - CPU while scrolling at the defaults,
//   - scroll ticks per second at scroll_speed 10,
//   - CPU while another window keeps itself on top over the strip,
//   - CPU while scrolling at the defaults by the text's length.
// Usage: bench_strip_metrics path/to/orvanta
//        bench_strip_metrics path/to/orvanta-windows-x64 [path/to/tclsh86.exe]
// The second form measures orvanta.exe under Wine (WINEPREFIX set by the
// caller, holding what Wine lacks), the folder copied as it is shipped, and
// with a Windows tclsh beside the same private memory for the bare Tk strip
// (bench/tk_strip.tcl) under Wine. The CPU figure is the program's own
// process; Wine's server is not counted.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_dir.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

bool under_wine = false;

// Starts the program, with `settings` (unless empty) as its settings file.
pid_t start(const fs::path& exe, const std::string& settings = "") {
  if (!settings.empty()) std::ofstream(exe.parent_path() / "settings.txt") << settings;
  if (under_wine) return bench::spawn({"wine", exe.string()});
  return bench::spawn({exe.string()});
}

void stop(pid_t pid) {
  kill(pid, SIGKILL);
  int st;
  waitpid(pid, &st, 0);
}

// Milliseconds from fork/exec until a window named "Text Ticker" is mapped.
double startup_ms(const fs::path& exe) {
  Display* d = XOpenDisplay(nullptr);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, True);
  auto t0 = Clock::now();
  pid_t pid = start(exe);
  double ms = -1;
  while (Clock::now() - t0 < std::chrono::seconds(under_wine ? 30 : 10)) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type != MapNotify) continue;
    char* name = nullptr;
    if (XFetchName(d, ev.xmap.window, &name) && name) {
      bool match = std::string(name) == "Text Ticker";
      XFree(name);
      if (match) {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        break;
      }
    }
  }
  XCloseDisplay(d);
  stop(pid);
  return ms;
}

long smaps_kb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  std::istringstream rest(s.substr(s.rfind(')') + 2));
  std::vector<std::string> f((std::istream_iterator<std::string>(rest)), {});
  return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The text's left edge, from a screenshot of the strip's top 60 rows.
int leftmost_white_column(Display* d, int width) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, width, 60, AllPlanes, ZPixmap);
  int found = -1;
  for (int x = 0; x < width && found < 0; ++x)
    for (int y = 0; y < 60; ++y)
      if ((XGetPixel(img, x, y) & 0xffffff) == 0xffffff) {
        found = x;
        break;
      }
  XDestroyImage(img);
  return found;
}

// Waits (up to a minute: Wine on a busy machine starts slowly) until the
// strip shows its text, then a moment more for the start to settle.
bool wait_for_text(Display* d, int width) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (leftmost_white_column(d, width) < 0) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(under_wine ? 2000 : 500));
  return true;
}

// A window over the strip that raises itself whenever it is obscured, for
// `seconds`, handling its events in this thread. Returns how often it raised
// itself: once per raise of the strip.
int fight(Display* d, int seconds) {
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0xcc2222;
  a.event_mask = VisibilityChangeMask;
  Window w = XCreateWindow(d, DefaultRootWindow(d), 100, 0, 300, 100, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
  XMapRaised(d, w);
  XFlush(d);
  int raises = 0;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == VisibilityNotify && ev.xvisibility.state != VisibilityUnobscured) {
        XRaiseWindow(d, w);
        XFlush(d);
        ++raises;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XDestroyWindow(d, w);
  XSync(d, False);
  return raises;
}

// One line of `bytes` bytes, or log lines of different lengths.
std::string text_of(size_t bytes, bool lines) {
  std::string t;
  for (int i = 0; t.size() < bytes; ++i) {
    if (lines)
      t += "2026-12-17 01:23:" + std::to_string(i % 60) + " INFO worker " + std::to_string(i % 17) +
           " handled request " + std::to_string(i * 7919) + std::string(static_cast<size_t>(i % 23), '.') + "\n";
    else
      t += "The quick brown fox jumps over the lazy dog " + std::to_string(i) + ". ";
  }
  t.resize(bytes);
  return t;
}

// The settings file's text_content for `text` (ASCII and line ends only).
std::string settings_with_text(const std::string& text) {
  std::string json = R"({"text_content": ")";
  for (char c : text) json += c == '\n' ? std::string("\\n") : std::string(1, c);
  return json + "\"}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !getenv("DISPLAY")) {
    std::fprintf(stderr, "usage: DISPLAY=... %s path/to/orvanta | path/to/orvanta-windows-x64 [tclsh86.exe]\n",
                 argv[0]);
    return 2;
  }
  fs::path dir, exe;
  if (fs::is_directory(argv[1])) {
    under_wine = true;
    dir = bench::make_temp_dir();
    fs::copy(argv[1], dir, fs::copy_options::recursive);
    fs::remove(dir / "settings.txt");
    exe = dir / "orvanta.exe";
  } else {
    dir = bench::make_app_dir(fs::absolute(argv[1]));
    exe = dir / "orvanta";
  }

  std::vector<double> starts;
  starts.reserve(7);
  for (int i = 0; i < 7; ++i) starts.push_back(startup_ms(exe));
  std::sort(starts.begin(), starts.end());
  std::printf("exec to strip mapped: median %.1f ms (min %.1f, max %.1f; target <= %s)\n", starts[3], starts[0],
              starts[6], under_wine ? "none under Wine" : "100 ms");

  pid_t pid = start(exe);
  {
    Display* d = XOpenDisplay(nullptr);
    const auto t0 = Clock::now();
    if (!wait_for_text(d, DisplayWidth(d, DefaultScreen(d)))) std::printf("the strip did not show its text\n");
    // The memory figure is taken as long after the start as before.
    std::this_thread::sleep_until(t0 + std::chrono::seconds(under_wine ? 5 : 2));
    XCloseDisplay(d);
  }
  const double private_mb = static_cast<double>(smaps_kb(pid, "Private_Dirty")) / 1024.0;
  std::printf("memory after %d s: Private_Dirty %.1f MB (target <= %s), Rss %.1f MB\n", under_wine ? 5 : 2, private_mb,
              under_wine ? "1.3x the bare Tk strip under Wine" : "12 MB",
              static_cast<double>(smaps_kb(pid, "Rss")) / 1024.0);
  if (under_wine && argc > 2) {
    // The bare Tk strip, from a Windows tclsh (wish would add its console),
    // measured the same way.
    const pid_t bare = bench::spawn({"wine", argv[2], ORVANTA_BENCH_DIR "/tk_strip.tcl"}, dir);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double bare_mb = static_cast<double>(smaps_kb(bare, "Private_Dirty")) / 1024.0;
    stop(bare);
    if (bare_mb <= 0)
      std::printf("private memory under Wine against bare Tk: the bare Tk strip did not run\n");
    else
      std::printf("private memory under Wine: %.1f MB against %.1f MB for the bare Tk strip, %.2fx (target <= 1.3x)\n",
                  private_mb, bare_mb, private_mb / bare_mb);
  }
  double c0 = cpu_seconds(pid);
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  double c1 = cpu_seconds(pid);
  double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("CPU while scrolling at the defaults: %.1f %% of a core (target <= 4 %%)\n", 100.0 * (c1 - c0) / wall);
  stop(pid);

  // Ticks per second: the text moves one pixel per tick; scrolling right, its
  // left edge shows how far it went.
  pid = start(exe, R"({"text_direction": "right", "text_content": "MMMMMMMM"})");
  Display* d = XOpenDisplay(nullptr);
  int width = DisplayWidth(d, DefaultScreen(d));
  if (!wait_for_text(d, width)) std::printf("the strip did not show its text\n");
  int x0 = leftmost_white_column(d, width);
  auto s0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(8));
  int x1 = leftmost_white_column(d, width);
  double secs = std::chrono::duration<double>(Clock::now() - s0).count();
  std::printf("scroll ticks per second at scroll_speed 10: %.1f (target >= 98)\n", (x1 - x0) / secs);
  XCloseDisplay(d);
  stop(pid);

  // Another window that keeps itself on top: the strip answers it ever more
  // rarely instead of trading places with it as fast as the server allows.
  pid = start(exe, "{}");
  d = XOpenDisplay(nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  c0 = cpu_seconds(pid);
  t0 = Clock::now();
  const int raises = fight(d, 10);
  c1 = cpu_seconds(pid);
  wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf(
      "fighting a window that keeps itself on top: the strip raised itself %d times in %.0f s, "
      "CPU %.1f %% of a core (scrolling included; target: no more than scrolling alone)\n",
      raises, wall, 100.0 * (c1 - c0) / wall);
  XCloseDisplay(d);
  stop(pid);

  // The same scrolling with texts of every length: the strip draws what can
  // be seen, so a long text costs about what a short one does.
  struct Length {
    const char* name;
    size_t bytes;
    bool lines;
  };
  for (const Length& l : {Length{"one line of 100 B", 100, false}, Length{"one line of 10 KB", 10000, false},
                          Length{"one line of 100 KB", 100000, false}, Length{"100 KB of log lines", 100000, true}}) {
    pid = start(exe, settings_with_text(text_of(l.bytes, l.lines)));
    d = XOpenDisplay(nullptr);
    if (!wait_for_text(d, width)) std::printf("the strip did not show its text\n");
    XCloseDisplay(d);
    c0 = cpu_seconds(pid);
    t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    c1 = cpu_seconds(pid);
    wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("CPU while scrolling at the defaults, %s: %.1f %% of a core (target: 100 KB <= 2x 100 B)\n", l.name,
                100.0 * (c1 - c0) / wall);
    stop(pid);
  }
  fs::remove_all(dir);
  return 0;
}
