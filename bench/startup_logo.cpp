// Start-up with a saved logo against the toolkit's floor: from exec to the
// strip's first paint (the canvas's grey highlight ring, which Tk draws: the
// window's black background alone comes from the X server at the map), for the program with a saved logo (a PNG, and a
// 6000 x 4000 JPEG), for the program without one and for the same strip built by bare Tk (wish8.6 running
// tk_strip.tcl); and from exec to the logo on the screen. Each is started RUNS times (default 5), in turn; medians are
// printed, and the first paint with a logo over bare Tk's: target 1.2.
//
// Usage: bench_startup_logo path/to/orvanta [RUNS]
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
#include <string>
#include <thread>
#include <vector>
#include <vips/vips8>

#include "app_dir.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Rgb {
  int r, g, b;
};

Rgb root_pixel(Display* d, int x, int y) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return {-1, -1, -1};
  const unsigned long p = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
}

struct Times {
  double first_paint = -1;  // the canvas's highlight ring drawn
  double logo = -1;         // the logo's green at its place
};

// One start of `args`; the logo is waited for when `logo`.
Times start_once(const std::vector<std::string>& args, bool logo) {
  Display* d = XOpenDisplay(nullptr);
  const Window root = DefaultRootWindow(d);
  XSetWindowBackground(d, root, WhitePixel(d, DefaultScreen(d)));
  XClearWindow(d, root);
  XSync(d, False);
  const int probe_x = DisplayWidth(d, DefaultScreen(d)) / 2;
  Times t;
  const auto t0 = Clock::now();
  pid_t pid = bench::spawn(args);
  auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
  while (Clock::now() - t0 < std::chrono::seconds(10)) {
    int st;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      pid = -1;
      break;
    }
    if (t.first_paint < 0) {
      const Rgb p = root_pixel(d, probe_x, 0);
      if (p.r == 0x4a && p.g == 0x4a && p.b == 0x4a) t.first_paint = since();
    }
    if (logo && t.logo < 0) {
      const Rgb p = root_pixel(d, 10, 30);
      if (p.g > 180 && p.r < 80 && p.b < 80) t.logo = since();
    }
    if (t.first_paint >= 0 && (!logo || t.logo >= 0)) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    int st;
    waitpid(pid, &st, 0);
  }
  XCloseDisplay(d);
  return t;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Contender {
  std::string name;
  std::vector<std::string> args;
  bool logo = false;
  std::vector<double> paint, logo_ms;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !getenv("DISPLAY")) {
    std::fprintf(stderr, "usage: DISPLAY=... %s path/to/orvanta [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (VIPS_INIT(argv[0])) return 2;
  if (!bench::private_network()) std::printf("(not root: the program shares the machine's single-instance port)\n");
  const fs::path exe = fs::absolute(argv[1]);
  const fs::path files = bench::make_temp_dir("orvanta-logo");
  const std::string png = (files / "logo.png").string(), jpeg = (files / "photo.jpg").string();
  (vips::VImage::black(200, 100, vips::VImage::option()->set("bands", 3)) + std::vector<double>{0, 255, 0})
      .cast(VIPS_FORMAT_UCHAR)
      .pngsave(png.c_str());
  (vips::VImage::black(6000, 4000, vips::VImage::option()->set("bands", 3)) + std::vector<double>{0, 255, 0})
      .cast(VIPS_FORMAT_UCHAR)
      .jpegsave(jpeg.c_str());
  auto with_logo = [&](const std::string& path) {
    return "{\"logo_animation_enabled\": false, \"logo_path\": \"" + path + "\"}\n";
  };
  const fs::path plain_dir = bench::make_app_dir(exe);
  const fs::path png_dir = bench::make_app_dir(exe, with_logo(png));
  const fs::path jpeg_dir = bench::make_app_dir(exe, with_logo(jpeg));
  // Tk's input method would parse the locale's Compose table; the program
  // skips it the same way.
  setenv("XCOMPOSEFILE", "/dev/null", 1);

  std::vector<Contender> all = {
      {"Orvanta, saved PNG logo", {(png_dir / "orvanta").string()}, true, {}, {}},
      {"Orvanta, saved 6000x4000 JPEG logo", {(jpeg_dir / "orvanta").string()}, true, {}, {}},
      {"Orvanta, no logo", {(plain_dir / "orvanta").string()}, false, {}, {}},
      {"bare Tk (wish8.6)", {"wish8.6", ORVANTA_BENCH_DIR "/tk_strip.tcl"}, false, {}, {}},
  };
  for (auto& c : all) start_once(c.args, c.logo);  // the files into the page cache
  for (int i = 0; i < runs; ++i) {
    for (auto& c : all) {
      const Times t = start_once(c.args, c.logo);
      c.paint.push_back(t.first_paint);
      if (c.logo) c.logo_ms.push_back(t.logo);
    }
  }
  for (const fs::path& d : {plain_dir, png_dir, jpeg_dir, files}) fs::remove_all(d);

  std::printf("exec to the strip's first paint (and to the logo on it), %d starts each, in turn:\n", runs);
  for (const auto& c : all) {
    if (std::count(c.paint.begin(), c.paint.end(), -1.0) || std::count(c.logo_ms.begin(), c.logo_ms.end(), -1.0)) {
      std::printf("  %-36s did not paint its strip%s\n", c.name.c_str(), c.logo ? " or its logo" : "");
      return 1;
    }
    std::printf("  %-36s first paint median %6.1f ms", c.name.c_str(), median(c.paint));
    if (c.logo) std::printf(", logo shown %6.1f ms", median(c.logo_ms));
    std::printf("\n");
  }
  const double floor = median(all[3].paint);
  int missed = 0;
  for (int i = 0; i < 2; ++i) {
    const double ratio = median(all[i].paint) / floor;
    missed += ratio > 1.2;
    std::printf("  %s / bare Tk: %.2f (target <= 1.2) %s\n", all[i].name.c_str(), ratio,
                ratio <= 1.2 ? "met" : "MISSED");
  }
  return missed ? 1 : 0;
}
