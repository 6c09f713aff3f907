/*
 * Gives a test process an X display and reads pictures of its screen. The first ensure_display
 * call either takes the display named in ORVANTA_TEST_DISPLAY or starts an Xvfb held in a
 * function-local static, so the server lives until static destruction ends it. Sizes reserved
 * earlier are kept in file-level variables that the server's constructor reads once, hence
 * reserving must come first. Screenshot calls ensure_display itself, then copies the root window
 * into a packed RGB buffer that at() indexes.
 */
#include "support/display.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace orv::test {
namespace {

int reserved_width = 0, reserved_height = 0;
bool display_started = false;

struct Xvfb {
  pid_t pid = -1;
  std::string display;

  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // With 1920x600 reserved, the server starts at 1920x720, each side being the larger of the
    // two, and is then shrunk to 1280x720.
    const bool room = reserved_width > kScreenWidth || reserved_height > kScreenHeight;
    const int start_width = room ? std::max(reserved_width, kScreenWidth) : kScreenWidth;
    const int start_height = room ? std::max(reserved_height, kScreenHeight) : kScreenHeight;
    std::string size = std::to_string(start_width) + "x" + std::to_string(start_height) + "x24";
    // The server picks a free display number itself and writes it to the pipe's write end, which
    // it inherits across exec. With -noreset it keeps its state when the last client disconnects,
    // as shrink_to's own connection does.
    std::vector<std::string> argv{"Xvfb",      "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-noreset",
                                  "-nolisten", "tcp"};
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      // The server ends with the test process, even when that one crashes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execvp("Xvfb", args.data());
      _exit(127);
    }
    // The parent's copy of the write end must go, or a server that dies early would never produce
    // the end-of-file that stops the loop below.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on until its newline; each wait is limited
    // to 10 seconds.
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
      char buf[32];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty()) throw std::runtime_error("Xvfb did not report its display");
    display = ":" + number;
    // Set before shrinking, because xrandr and XOpenDisplay(nullptr) both find the server through
    // it.
    setenv("DISPLAY", display.c_str(), 1);
    if (room) shrink_to(kScreenWidth, kScreenHeight);
  }

  // xrandr --fb: the first change after the start also turns the output's
  // CRTC off (its mode is larger than the new screen) and reports a failure,
  // but the screen takes the size; the root window's size is what counts.
  static void shrink_to(int width, int height) {
    const std::string fb = std::to_string(width) + "x" + std::to_string(height);
    for (int attempt = 0; attempt < 2; ++attempt) {
      pid_t child = fork();
      if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execlp("xrandr", "xrandr", "--fb", fb.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      int st = 0;
      if (child > 0) waitpid(child, &st, 0);
      // A fresh connection per attempt, since DisplayWidth and DisplayHeight return values Xlib
      // stored when connecting.
      Display* d = XOpenDisplay(nullptr);
      if (!d) break;
      const bool done = DisplayWidth(d, DefaultScreen(d)) == width && DisplayHeight(d, DefaultScreen(d)) == height;
      XCloseDisplay(d);
      if (done) return;
    }
    throw std::runtime_error("xrandr --fb " + fb + " did not resize the display");
  }

  ~Xvfb() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int st;
      waitpid(pid, &st, 0);
    }
  }
};

}  // namespace

const std::string& ensure_display() {
  // A run that shares one display with other programs (the Windows tests,
  // whose Wine prefix lives on it) names it; otherwise each process has its
  // own Xvfb.
  static const std::string given = [] {
    const char* d = std::getenv("ORVANTA_TEST_DISPLAY");
    if (d && *d) setenv("DISPLAY", d, 1);
    return std::string(d ? d : "");
  }();
  if (!given.empty()) return given;
  // Set before the server is constructed, so a later reservation is refused even if the start
  // throws.
  display_started = true;
  static Xvfb xvfb;
  return xvfb.display;
}

bool reserve_screen_size(int max_width, int max_height) {
  const char* given = std::getenv("ORVANTA_TEST_DISPLAY");
  if (display_started || (given && *given)) return false;
  reserved_width = max_width;
  reserved_height = max_height;
  return true;
}

Screenshot::Screenshot() {
  ensure_display();
  Display* d = XOpenDisplay(nullptr);
  if (!d) throw std::runtime_error("cannot open display");
  XSync(d, False);
  Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  width_ = a.width;
  height_ = a.height;
  XImage* img = XGetImage(d, root, 0, 0, width_, height_, AllPlanes, ZPixmap);
  if (!img) {
    XCloseDisplay(d);
    throw std::runtime_error("XGetImage failed");
  }
  rgb_.resize(static_cast<size_t>(width_) * height_ * 3);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      unsigned long px = XGetPixel(img, x, y);
      // Three bytes per pixel, row by row: at width 1280, pixel (2, 1) starts at (1280 + 2) * 3 =
      // 3846.
      size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
      rgb_[i] = static_cast<uint8_t>((px >> 16) & 0xff);
      rgb_[i + 1] = static_cast<uint8_t>((px >> 8) & 0xff);
      rgb_[i + 2] = static_cast<uint8_t>(px & 0xff);
    }
  }
  XDestroyImage(img);
  XCloseDisplay(d);
}

Pixel Screenshot::at(int x, int y) const {
  // Outside the screen the result is black, the same as a real black pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
  return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

}  // namespace orv::test
