// Start-up against the toolkit's floor: from exec to the strip being mapped,
// for the program (also with a content queue of pictures whose sizes the
// queue file leaves out), for the same strip built by bare Tk (wish8.6 running
// tk_strip.tcl) and for a bare Xlib window of the same size. Each is started
// RUNS times (default 5), the three in turn, so that a drift in the
// machine's speed touches all of them alike; medians are printed, and the
// program's median over bare Tk's.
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

// A private network namespace with its loopback up; false when not allowed.
bool private_network() {
  if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) return false;
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags |= IFF_UP;
  ok = ok && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
  if (s >= 0) close(s);
  return ok;
}

struct Contender {
  std::string name;
  std::vector<std::string> args;
  std::vector<double> ms;
};

// Milliseconds from fork/exec until a window named like the strip is mapped;
// -1 when none comes within 10 s.
double startup_ms(const std::vector<std::string>& args) {
  Display* d = XOpenDisplay(nullptr);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, True);
  auto t0 = Clock::now();
  pid_t pid = bench::spawn(args);
  double ms = -1;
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
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        break;
      }
    }
  }
  XCloseDisplay(d);
  if (pid > 0) {
    kill(pid, SIGKILL);
    int st;
    waitpid(pid, &st, 0);
  }
  return ms;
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
  if (!private_network()) std::printf("(not root: the program shares the machine's single-instance port)\n");
  fs::path dir = bench::make_app_dir(fs::absolute(argv[1]));
  fs::path queue_dir = bench::make_app_dir(fs::absolute(argv[1]));
  {
    const std::string picture = ORVANTA_BENCH_DIR "/../docs/screenshots/queue-image.png";
    std::ofstream queue(queue_dir / "content_queue.json");
    queue << "[";
    for (int i = 0; i < 3; ++i) queue << (i ? ", " : "") << "{\"type\": \"image\", \"path\": \"" << picture << "\"}";
    queue << "]\n";
  }
  // Tk's input method would parse the locale's Compose table; the program
  // skips it the same way.
  setenv("XCOMPOSEFILE", "/dev/null", 1);

  std::vector<Contender> all = {
      {"Orvanta", {(dir / "orvanta").string()}, {}},
      {"Orvanta, pictures", {(queue_dir / "orvanta").string()}, {}},
      {"bare Tk (wish8.6)", {"wish8.6", ORVANTA_BENCH_DIR "/tk_strip.tcl"}, {}},
      {"bare Xlib window", {fs::canonical("/proc/self/exe").string(), "--xlib-window"}, {}},
  };
  // One start of each, not counted: the files are in the page cache after it.
  for (auto& c : all) startup_ms(c.args);
  for (int i = 0; i < runs; ++i)
    for (auto& c : all) c.ms.push_back(startup_ms(c.args));
  fs::remove_all(dir);
  fs::remove_all(queue_dir);

  std::printf("exec to strip mapped, %d starts each, in turn:\n", runs);
  for (const auto& c : all) {
    if (std::count(c.ms.begin(), c.ms.end(), -1.0)) {
      std::printf("  %-18s did not map its window\n", c.name.c_str());
      return 1;
    }
    auto [lo, hi] = std::minmax_element(c.ms.begin(), c.ms.end());
    std::printf("  %-18s median %6.1f ms (min %.1f, max %.1f)\n", c.name.c_str(), median(c.ms), *lo, *hi);
  }
  std::printf("  Orvanta / bare Tk: %.2f (target <= 1.15)\n", median(all[0].ms) / median(all[2].ms));
  std::printf("  Orvanta with a queue of pictures / bare Tk: %.2f (target <= 1.15)\n",
              median(all[1].ms) / median(all[2].ms));
  return 0;
}
