// Measures the LED output through the ticker and prints the figures:
//   - the scroll rate with output on to a display that accepts and never
//     answers, against the rate with output off (target: at least 95 %; a
//     design that delivers inside the tick would move about 0.5 px/s);
//   - deliveries per second through the ticker to a fast local HTTP display
//     at scroll_speed 10 (target: at least 95/s);
//   - the real program: from Escape to its exit while the display hangs
//     (a connect that never completes, and the connection test still
//     waiting), worst of 3 runs (target: 600 ms).
// Needs a display (scripts/bench starts Xvfb) and xdotool.
// Usage: bench_led_ticker [path/to/orvanta]   (default: beside bench/)
// Exit status 1 when a target is missed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_dir.hpp"
#include "in_process.hpp"
#include "loopback_display.hpp"
#include "ticker/text_ticker.hpp"
#include "tk/interp.hpp"
#include "util/capabilities.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::FastHttpDisplay;
using bench::LoopbackDisplay;
using bench::make_app_dir;
using bench::ms_between;
using bench::report;
using bench::run_quiet;
using bench::spawn;

std::string network_settings(int port, bool enabled) {
  return std::string(R"({"led_enabled": )") + (enabled ? "true" : "false") +
         R"(, "led_type": "network", "led_ip": "127.0.0.1", "led_port_num": )" + std::to_string(port) + "}";
}

// --- in-process: the ticker's scroll loop with the LED output ---

// The ticker's console lines (one per connect) kept off the figures.
class QuietConsole {
 public:
  QuietConsole() {
    std::fflush(stdout);
    saved_ = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::close(null);
  }
  ~QuietConsole() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

class InProcessTicker : public bench::InProcessStrip {
 public:
  explicit InProcessTicker(const std::string& settings) : InProcessStrip(settings) {}
  orv::TextTicker& t() { return ticker(); }

  // Runs the event loop for `ms`; returns the pixels the text moved and
  // counts the ticks (one pixel each).
  double run(int ms) {
    double moved = 0;
    double last = x();
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
      Tcl_DoOneEvent(TCL_ALL_EVENTS);
      double now = x();
      if (now < last) moved += last - now;  // a wrap jumps back
      last = now;
    }
    return moved;
  }

 private:
  double x() {
    return tk().call({ticker().strip().canvas, "coords", ticker().strip().text_id()}).elements()[0].as_double();
  }
};

bool measure_scroll_with_hung_display() {
  LoopbackDisplay hung(nullptr);
  // Alternating rounds, so that the machine's load weighs on both alike.
  double off = 0, on = 0;
  const int rounds = 5, round_ms = 1000;
  {
    QuietConsole quiet;
    InProcessTicker ticker(network_settings(hung.port(), false));
    orv::TextTicker& t = ticker.t();
    ticker.run(500);  // settle
    for (int i = 0; i < rounds; ++i) {
      t.led().disconnect_led_display();
      off += ticker.run(round_ms);
      t.settings().led.led_enabled = true;
      t.led().connect_led_display();
      on += ticker.run(round_ms);
    }
    t.led().disconnect_led_display();
  }
  double secs = rounds * round_ms / 1000.0;
  std::printf("Scroll rate, display accepts and never answers (%d x %d ms each way)\n", rounds, round_ms);
  report("output off", off / secs, "px/s", true, "-");
  report("output on", on / secs, "px/s", true, "-");
  std::printf("  (connections the display accepted: %ld)\n", hung.accepted());
  return report("on / off", 100.0 * on / off, "%", on >= 0.95 * off && hung.accepted() > 0, ">= 95 %");
}

bool measure_delivery_rate() {
  FastHttpDisplay display;
  double ticks = 0, secs = 0;
  long delivered = 0;
  {
    QuietConsole quiet;
    InProcessTicker ticker(network_settings(display.display.port(), false));
    orv::TextTicker& t = ticker.t();
    t.settings().strip.scroll_speed = 10;
    ticker.run(300);
    t.settings().led.led_enabled = true;
    t.led().connect_led_display();
    ticker.run(300);  // the first connection is made
    long before = display.requests;
    auto t0 = Clock::now();
    ticks = ticker.run(5000);
    secs = ms_between(t0, Clock::now()) / 1000.0;
    delivered = display.requests - before;
  }
  std::printf("Deliveries through the ticker, fast local HTTP display, scroll_speed 10 (5 s)\n");
  // The tick rate bounds the delivery rate; it depends on the machine's load.
  report("scroll ticks per second", static_cast<double>(ticks) / secs, "/s", true, "-");
  report("deliveries per tick", static_cast<double>(delivered) / static_cast<double>(ticks), "", true, "-");
  const double rate = static_cast<double>(delivered) / secs;
  return report("deliveries per second", rate, "/s", rate >= 95, ">= 95/s");
}

// --- the real program ---

// Reads the child's output into `got` until `text` arrives; false on end of
// output or after `timeout`.
bool wait_for_output(int fd, const std::string& text, std::chrono::milliseconds timeout, std::string& got) {
  auto deadline = Clock::now() + timeout;
  while (got.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// One run: Escape at 3.5 s, while every delivery waits on a connect that
// never completes and the connection test (3.0 s to 5.0 s) still waits.
std::optional<double> close_time(const fs::path& exe, int stalled_port) {
  fs::path dir = make_app_dir(exe, network_settings(stalled_port, true));

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) std::exit(2);
  auto started = Clock::now();
  pid_t pid = spawn({(dir / "orvanta").string()}, dir, out[1]);
  ::close(out[1]);
  std::optional<double> ms;
  std::string output;
  const bool started_loop = wait_for_output(out[0], "Starting main loop...", 10s, output);
  if (started_loop && run_quiet({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Text Ticker$"}) == 0) {
    std::this_thread::sleep_until(started + 3300ms);
    run_quiet({"xdotool", "mousemove", "400", "30", "click", "1"});  // the strip takes the keyboard
    std::this_thread::sleep_until(started + 3500ms);
    auto t0 = Clock::now();
    run_quiet({"xdotool", "key", "Escape"});
    for (;;) {
      int st = 0;
      pid_t r = ::waitpid(pid, &st, WNOHANG);
      if (r == pid) {
        ms = ms_between(t0, Clock::now());
        pid = -1;
        break;
      }
      if (Clock::now() - t0 > 5s) {
        ms = ms_between(t0, Clock::now());  // still running: a figure far past the target
        break;
      }
      std::this_thread::sleep_for(1ms);
    }
  } else {
    // Say why: the program's own lines (a second instance says so) and its end.
    int st = 0;
    const bool ended = pid > 0 && ::waitpid(pid, &st, WNOHANG) == pid;
    if (ended) pid = -1;
    std::printf("  the program did not start: %s; %s; its output:\n%s\n",
                started_loop ? "xdotool found no window of it" : "no main loop within 10 s",
                !ended            ? "it was still running"
                : WIFEXITED(st)   ? ("it ended with status " + std::to_string(WEXITSTATUS(st))).c_str()
                : WIFSIGNALED(st) ? ("it was killed by signal " + std::to_string(WTERMSIG(st))).c_str()
                                  : "it ended",
                output.empty() ? "  (none)" : output.c_str());
  }
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ::close(out[0]);
  fs::remove_all(dir);
  return ms;
}

bool measure_close(const fs::path& exe) {
  bench::StalledListener stalled;

  // Only one Orvanta runs per machine: take turns with end-to-end tests.
  int lock = ::open("/tmp/orvanta-e2e.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  std::printf("The program: Escape to exit with a hung display (worst of 3)\n");
  double worst = 0;
  bool all = true;
  for (int i = 0; i < 3; ++i) {
    auto ms = close_time(exe, stalled.port());
    if (!ms) {
      all = false;
      break;
    }
    worst = std::max(worst, *ms);
  }
  if (lock >= 0) ::close(lock);
  if (!all) {
    std::printf("  %-52s NOT MEASURED (target <= 600 ms): the program did not start, see above\n", "Escape to exit");
    return false;
  }
  return report("Escape to exit", worst, "ms", worst <= 600, "<= 600 ms");
}

}  // namespace

int main(int argc, char** argv) {
  tk::init_process(argv[0]);
  fs::path exe = fs::canonical("/proc/self/exe").parent_path().parent_path() / "orvanta";
  if (argc > 1 && std::strncmp(argv[1], "--", 2) != 0) exe = fs::absolute(argv[1]);
  orv::capabilities().REQUESTS_AVAILABLE = true;
  orv::capabilities().SERIAL_AVAILABLE = true;
  bool ok = true;
  ok &= measure_scroll_with_hung_display();
  ok &= measure_delivery_rate();
  ok &= measure_close(exe);
  std::printf(ok ? "all targets met\n" : "some targets MISSED or NOT MEASURED\n");
  return ok ? 0 : 1;
}
