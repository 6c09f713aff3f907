// Measures the LED link against local displays and prints the figures:
//   - deliveries per second with submissions every 10 ms (two fast HTTP
//     displays and a serial pty), and whether every text arrived; for HTTP
//     also the connections per delivery, the growth of open descriptors and
//     the time of one exchange;
//   - the cost of send() on the calling (UI) thread: p50 / p99 / max, paced
//     like the scroll tick and in a burst;
//   - how long stopping takes while a display holds a delivery.
// Exit status 1 when a target is missed.
//
// The displays are minimal and in-process: an HTTP/1.1 responder that answers
// every request at once (its reply in one write, or headers and body apart,
// as Python's http.server does), a pty whose master is drained, and a
// listener that accepts and never answers. Every HTTP delivery must come on
// a connection of its own, and no descriptor may stay behind.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "led/http_poster.hpp"
#include "led/led_link.hpp"
#include "led/wire.hpp"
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
  config.kind = orv::led::Kind::network;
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

// Descriptors open in this process.
int open_fd_count() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n - 1;  // the iterator's own
}

// The descriptor count once the display has closed its ends of finished
// connections: the first count at or below `target`, else the last within 1 s.
int settled_fd_count(int target) {
  int n = open_fd_count();
  for (auto deadline = Clock::now() + 1s; n > target && Clock::now() < deadline; n = open_fd_count()) {
    std::this_thread::sleep_for(10ms);
  }
  return n;
}

struct Percentiles {
  double p50, p99, max;
};

Percentiles percentiles(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  auto at = [&](double q) {
    return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))];
  };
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
  const struct {
    FastHttpDisplay::Writes writes;
    const char* rate;
  } http_displays[] = {
      {FastHttpDisplay::Writes::one, "HTTP display, reply in one write: deliveries/s"},
      // The delayed-ACK trap of a connection kept open: the body would wait
      // 40 ms for the ACK of the headers.
      {FastHttpDisplay::Writes::two, "HTTP display, headers + body apart: deliveries/s"},
  };
  for (const auto& kind : http_displays) {
    FastHttpDisplay display(kind.writes);
    LedConfig config = network_config(display.display.port());
    LedLink link;
    link.send("warm-up", config);  // curl's own descriptors come with the first
    link.wait_idle(5s);
    const int fds_before = settled_fd_count(open_fd_count());
    const long requests_before = display.requests.load();
    const long accepted_before = display.display.accepted();

    auto t0 = Clock::now();
    std::vector<double> us = paced_sends(link, config, n);
    link.wait_idle(5s);
    double secs = ms_between(t0, Clock::now()) / 1000.0;
    const long delivered = display.requests.load() - requests_before;
    const long connections = display.display.accepted() - accepted_before;
    const double rate = static_cast<double>(delivered) / secs;
    ok &= report(kind.rate, rate, "/s", rate >= 95, ">= 95/s");
    report_arrived(delivered, n);
    ok &= report("  connections per delivery",
                 delivered ? static_cast<double>(connections) / static_cast<double>(delivered) : 0, "",
                 connections == delivered, "1");
    const int fds_growth = settled_fd_count(fds_before) - fds_before;
    ok &= report("  open descriptors, growth", fds_growth, "", fds_growth <= 0, "0");
    // The HTTP exchange alone, back to back: connect, request, reply, close.
    auto poster = orv::led::make_http_poster();
    const std::string url = "http://127.0.0.1:" + std::to_string(display.display.port()) + "/display";
    const std::string body = orv::led::http_body("one exchange", "white");
    std::vector<double> exchange_us;
    for (int i = 0; i < 300; ++i) {
      auto s0 = Clock::now();
      poster->post(url, body, orv::led::Interrupt{});
      exchange_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s0).count());
    }
    auto exchange = percentiles(exchange_us);
    report("  one exchange: p50", exchange.p50, "us", true, "-");
    report("  one exchange: p99", exchange.p99, "us", true, "-");
    if (kind.writes == FastHttpDisplay::Writes::one) paced_us = std::move(us);
  }
  {
    DrainedPty pty;
    LedConfig config;
    config.kind = orv::led::Kind::serial;
    config.serial_port = pty.device();
    LedLink link;
    link.connect(config, [](const std::string&) {});
    auto t0 = Clock::now();
    paced_sends(link, config, n);
    link.wait_idle(5s);
    std::this_thread::sleep_for(50ms);
    double secs = ms_between(t0, Clock::now()) / 1000.0;
    const double rate = static_cast<double>(pty.lines()) / secs;
    ok &= report("serial pty: deliveries per second", rate, "/s", rate >= 95, ">= 95/s");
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
      config.kind = orv::led::Kind::serial;
      config.serial_port = name;
      link.connect(config, [](const std::string&) {});
      link.send(std::string(size_t{256} * 1024, 'x'), config);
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
