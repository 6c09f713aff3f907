// Measures the LED link against local displays and prints the figures:
//   - deliveries per second with submissions every 10 ms (a fast HTTP display
//     and a serial pty), and whether every text arrived;
//   - the cost of send() on the calling (UI) thread: p50 / p99 / max, paced
//     like the scroll tick and in a burst;
//   - how long stopping takes while a display holds a delivery.
// Exit status 1 when a target is missed.
//
// The displays are minimal and in-process: an HTTP/1.1 keep-alive responder
// that answers every request at once, a pty whose master is drained, and a
// listener that accepts and never answers.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "led/led_link.hpp"
#include "loopback_display.hpp"
#include "util/capabilities.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::FastHttpDisplay;
using bench::listen_loopback;
using bench::ms_between;
using bench::report;
using orv::led::LedConfig;
using orv::led::LedLink;

LedConfig network_config(int port) {
  LedConfig config;
  config.type = "network";
  config.ip = "127.0.0.1";
  config.port = port;
  return config;
}

// A serial "display": a pty whose master is read as fast as lines arrive.
class DrainedPty {
 public:
  DrainedPty() {
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) std::exit(2);
    name_ = name;
    thread_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        lines_ += std::count(buf, buf + n, '\n');
      }
    });
  }
  ~DrainedPty() {
    stop_ = true;
    thread_.join();
    ::close(master_);
    ::close(slave_);
  }
  const std::string& device() const { return name_; }
  long lines() const { return lines_; }

 private:
  int master_ = -1, slave_ = -1;
  std::string name_;
  std::atomic<bool> stop_{false};
  std::atomic<long> lines_{0};
  std::thread thread_;
};

struct Percentiles {
  double p50, p99, max;
};

Percentiles percentiles(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))]; };
  return {at(0.50), at(0.99), us.back()};
}


// Every text should arrive; one the worker picks up later than the next
// submission is superseded (newest wins), which a scheduling hiccup of the
// machine can cause. Shown, not judged: the rate above is the target.
void report_arrived(long arrived, int n) {
  std::printf("  %-44s %10ld of %d%s\n", "texts arrived", arrived, n,
              arrived == n ? "" : " (the rest superseded by a newer text)");
}

// Destroys a link (stop and join) while `hold` has it waiting on a display;
// reports the worst of 5 runs.
bool report_stop(const char* what, const std::function<void(LedLink&)>& hold) {
  double worst = 0;
  bool held = true;
  for (int i = 0; i < 5; ++i) {
    auto link = std::make_unique<LedLink>();
    hold(*link);
    held &= !link->wait_idle(200ms);
    auto t0 = Clock::now();
    link.reset();
    worst = std::max(worst, ms_between(t0, Clock::now()));
  }
  if (!held) std::printf("  (%s: the display did not hold the delivery)\n", what);
  return report(what, worst, "ms", held && worst <= 600, "<= 600 ms");
}

// Submits `n` texts 10 ms apart on an absolute schedule; returns each send()'s
// duration in microseconds.
std::vector<double> paced_sends(LedLink& link, const LedConfig& config, int n) {
  std::vector<double> us;
  us.reserve(n);
  auto next = Clock::now();
  for (int i = 0; i < n; ++i) {
    std::string text = "Orvanta ticker text number " + std::to_string(i);
    auto t0 = Clock::now();
    link.send(text, config);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    next += 10ms;
    std::this_thread::sleep_until(next);
  }
  return us;
}

}  // namespace

int main() {
  orv::capabilities().REQUESTS_AVAILABLE = true;
  orv::capabilities().SERIAL_AVAILABLE = true;
  bool ok = true;
  const int n = 500;  // 5 s at 10 ms

  std::printf("LED delivery, submissions every 10 ms (%d texts)\n", n);
  std::vector<double> paced_us;
  {
    FastHttpDisplay display;
    LedConfig config = network_config(display.display.port());
    LedLink link;
    auto t0 = Clock::now();
    paced_us = paced_sends(link, config, n);
    link.wait_idle(5s);
    double secs = ms_between(t0, Clock::now()) / 1000.0;
    ok &= report("HTTP display: deliveries per second", display.requests.load() / secs, "/s",
                 display.requests.load() / secs >= 95, ">= 95/s");
    report_arrived(display.requests.load(), n);
  }
  {
    DrainedPty pty;
    LedConfig config;
    config.type = "serial";
    config.serial_port = pty.device();
    LedLink link;
    link.connect(config, [](const std::string&) {});
    auto t0 = Clock::now();
    paced_sends(link, config, n);
    link.wait_idle(5s);
    std::this_thread::sleep_for(50ms);
    double secs = ms_between(t0, Clock::now()) / 1000.0;
    ok &= report("serial pty: deliveries per second", pty.lines() / secs, "/s", pty.lines() / secs >= 95,
                 ">= 95/s");
    report_arrived(pty.lines(), n);
  }

  std::printf("send() on the calling thread\n");
  auto paced = percentiles(paced_us);
  report("paced (10 ms, HTTP display): p50", paced.p50, "us", true, "-");
  ok &= report("paced (10 ms, HTTP display): p99", paced.p99, "us", paced.p99 <= 20, "<= 20 us");
  report("paced (10 ms, HTTP display): max", paced.max, "us", true, "-");
  {
    FastHttpDisplay display;
    LedConfig config = network_config(display.display.port());
    LedLink link;
    std::vector<double> us;
    const int burst = 200000;
    us.reserve(burst);
    std::string text = "Orvanta ticker text, the same length each time.";
    for (int i = 0; i < burst; ++i) {
      auto t0 = Clock::now();
      link.send(text, config);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    link.wait_idle(5s);
    auto b = percentiles(us);
    report("burst (back to back, worker busy): p50", b.p50, "us", true, "-");
    ok &= report("burst (back to back, worker busy): p99", b.p99, "us", b.p99 <= 20, "<= 20 us");
    report("burst (back to back, worker busy): max", b.max, "us", true, "-");
    std::printf("  (%ld of %d burst texts delivered: the newest wins)\n", display.requests.load(), burst);
  }

  std::printf("stop() while a display holds the delivery (worst of 5)\n");
  {
    int port = 0;
    int hung = listen_loopback(&port, 16);  // the kernel accepts; nobody answers
    bench::StalledListener stalled;
    LedConfig to_hung = network_config(port);
    LedConfig to_stalled = network_config(stalled.port());

    orv::capabilities().REQUESTS_AVAILABLE = true;
    ok &= report_stop("HTTP display that never answers", [&](LedLink& link) { link.send("hello", to_hung); });
    ok &= report_stop("HTTP, connect that never completes", [&](LedLink& link) { link.send("hello", to_stalled); });
    orv::capabilities().REQUESTS_AVAILABLE = false;
    ok &= report_stop("raw line, connect that never completes", [&](LedLink& link) { link.send("hello", to_stalled); });
    orv::capabilities().REQUESTS_AVAILABLE = true;
    std::vector<int> pty_fds;  // kept until the links are gone
    ok &= report_stop("serial line that never drains", [&](LedLink& link) {
      int master = -1, slave = -1;
      char name[256];
      ::openpty(&master, &slave, name, nullptr, nullptr);  // master never read
      pty_fds.insert(pty_fds.end(), {master, slave});
      LedConfig config;
      config.type = "serial";
      config.serial_port = name;
      link.connect(config, [](const std::string&) {});
      link.send(std::string(256 * 1024, 'x'), config);
    });

    // One whole delivery to the display that never answers: the reply
    // time-out, then the raw line (which the kernel takes).
    LedLink link;
    auto t0 = Clock::now();
    link.send("hello", to_hung);
    link.wait_idle(5s);
    double took = ms_between(t0, Clock::now());
    ok &= report("one delivery to it (reply time-out + raw line)", took, "ms", took >= 950 && took <= 1200,
                 "about 1000 ms");
    for (int fd : pty_fds) ::close(fd);
    ::close(hung);
  }
  std::printf(ok ? "all targets met\n" : "some targets MISSED\n");
  return ok ? 0 : 1;
}
