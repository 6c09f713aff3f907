// The link's own duties: the connection test and its console lines, and
// letting go promptly (stop, disconnect) whatever the display is doing.
#include <gtest/gtest.h>

#include "led/net.hpp"
#include "led_fixture.hpp"
#include "support/wait.hpp"

namespace orv::led {
namespace {

using namespace std::chrono_literals;

using test::FakeTcpDisplay;
using test::StalledListener;

// Runs the link against local displays that answer, refuse, stall or never read, and checks the
// lines that reach a Console and how long the link takes to let go. In the parameterised tests a
// row names the display's behaviour, and the body turns it into a config or a hanging delivery.
// Timed checks note Clock::now() just before the call under test and hand it to elapsed_since.
// Where a test has a link, it is declared after the displays and the console, so it is destroyed
// first and its worker cannot call into a console that is gone.
std::chrono::milliseconds elapsed_since(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
}

// What the test connection finds, and the line it reports.
enum class Target { listening, refused, port_70000, port_minus_one, unresolvable };

// A row holds a target and a line with a placeholder, not a finished config, because the display's
// port is known only once the test has opened it.
struct ProbeCase {
  const char* name;
  Kind kind;
  Target target;
  std::string line;  // "{where}" stands for "{ip}:{port}"; a trailing '*' matches any rest
  // gtest finds this friend through the argument's type and prints the case name in failure
  // messages in place of the struct's raw bytes.
  friend void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }
};

class ConnectionTest : public LedTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ConnectionTest, ReportsOneLine) {
  const auto& c = GetParam();
  FakeTcpDisplay display(FakeTcpDisplay::Mode::record);
  // Each case starts from a config that reaches the recording display; the switch then replaces at
  // most one field, so that field alone decides the outcome.
  LedConfig config = network(display.port());
  config.kind = c.kind;
  switch (c.target) {
    case Target::listening: break;
    case Target::refused: config.port = test::refused_port(); break;
    case Target::port_70000: config.port = 70000; break;
    case Target::port_minus_one: config.port = -1; break;
    case Target::unresolvable: config.ip = "no-such-display.invalid"; break;
  }
  std::string expected = c.line;
  if (auto at = expected.find("{where}"); at != std::string::npos) {
    expected.replace(at, 7, config.ip + ":" + std::to_string(config.port));
  }

  Console console;
  LedLink link;
  link.connect(config, console.fn());
  // The line comes from another thread after connect has returned, so it has to be waited for.
  ASSERT_TRUE(console.wait_for(1, 3s));
  test::let_time_pass(20ms);  // for a second line that must not come
  auto lines = console.lines();
  ASSERT_EQ(lines.size(), 1u);
  // The reason for a failed lookup is worded by the system, so only the 28 characters before the
  // '*' are compared. A shorter line makes substr return less, and the check fails without
  // throwing.
  if (expected.back() == '*') {
    EXPECT_EQ(lines[0].substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1));
  } else {
    EXPECT_EQ(lines[0], expected);
  }
  if (c.target == Target::listening) {
    EXPECT_TRUE(display.wait_for_connections(1, 1s)) << "the test connection is closed at once";
    // One empty string means one connection that was closed without a byte received.
    EXPECT_EQ(display.connections(), std::vector<std::string>{""}) << "nothing is sent";
  }
}

// The lambda makes the row's name the test's suffix, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Led, ConnectionTest,
    ::testing::ValuesIn(std::vector<ProbeCase>{
        {"network_connected", Kind::network, Target::listening, "Connected to network LED: {where}"},
        {"android_connected", Kind::android, Target::listening, "Connected to android LED: {where}"},
        {"refused", Kind::network, Target::refused, "Warning: Cannot reach network LED at {where}"},
        {"android_refused", Kind::android, Target::refused, "Warning: Cannot reach android LED at {where}"},
        {"port_out_of_range", Kind::network, Target::port_70000,
         "LED connection test failed: port 70000 is out of range (1-65535)"},
        {"port_negative", Kind::network, Target::port_minus_one,
         "LED connection test failed: port -1 is out of range (1-65535)"},
        {"unresolvable", Kind::network, Target::unresolvable, "LED connection test failed: *"},
    }),
    [](const auto& info) { return info.param.name; });

TEST_F(LedTest, ConnectionTestWarnsWhenTheConnectTimesOut) {
  StalledListener stalled;
  Wakeup never;
  // Calling the probe directly lets the test choose a 300 ms limit. The wakeup is not signalled
  // and the predicate stays false, so nothing but that limit can end the probe.
  auto line = probe_display(network(stalled.port()), 300ms, Interrupt{never.fd(), [] { return false; }});
  EXPECT_EQ(line, "Warning: Cannot reach network LED at 127.0.0.1:" + std::to_string(stalled.port()));
}

TEST_F(LedTest, ConnectionTestDoesNotBlockTheCaller) {
  StalledListener stalled;
  Console console;
  LedLink link;
  auto t0 = Clock::now();
  link.connect(network(stalled.port()), console.fn());
  EXPECT_LT(elapsed_since(t0), 100ms);
  // Still no line: the test connection is pending, so the quick return above is not due to a test
  // that had already finished.
  EXPECT_TRUE(console.lines().empty());
}

TEST_F(LedTest, NoLineAfterDisconnectReturns) {
  StalledListener stalled;
  // Outlives the inner scope, so a line arriving after the link's destruction would still be
  // recorded and counted below.
  Console console;
  {
    LedLink link;
    link.connect(network(stalled.port()), console.fn());
    auto t0 = Clock::now();
    link.disconnect();
    EXPECT_LT(elapsed_since(t0), 600ms);
    // A second test superseded by a newer connect is dropped too.
    link.connect(network(stalled.port()), console.fn());
    // A refused port is reported quickly, so the one line that appears within 1 s belongs to this
    // newest connect.
    link.connect(network(test::refused_port()), console.fn());
    ASSERT_TRUE(console.wait_for(1, 1s));
  }
  test::let_time_pass(2200ms);  // past the abandoned tests' time-out, with no line from them
  ASSERT_EQ(console.lines().size(), 1u);
  // rfind from position 0 can match only at the start, so a result of 0 means the line begins with
  // this text.
  EXPECT_EQ(console.lines()[0].rfind("Warning: Cannot reach network LED", 0), 0u);
}

// A display that holds the worker, and how to tell that it does.
enum class Hang { http_no_reply, http_connect_pending, raw_connect_pending, serial_stuck };

struct HangCase {
  const char* name;
  Hang hang;
  friend void PrintTo(const HangCase& c, std::ostream* os) { *os << c.name; }
};

class PromptStop : public LedTest, public ::testing::WithParamInterface<HangCase> {};

TEST_P(PromptStop, EndsTheWorkerWithin600ms) {
  const auto& c = GetParam();
  FakeTcpDisplay silent(FakeTcpDisplay::Mode::silent);
  StalledListener stalled;
  test::Pty pty;
  Console console;
  // Held by pointer so that reset() runs the destructor at a chosen moment and it can be timed
  // alone.
  auto link = std::make_unique<LedLink>();
  switch (c.hang) {
    case Hang::http_no_reply:
      link->send("x", network(silent.port()));
      // Once the connection is accepted, the worker is past connecting and into the exchange,
      // which is the state this case is about.
      ASSERT_TRUE(test::wait_until([&] { return silent.accepted() > 0; }, 1s));
      break;
    // A stalled connect gives no accept to wait for; the wait_idle check after the switch shows
    // that the delivery hangs.
    case Hang::http_connect_pending: link->send("x", network(stalled.port())); break;
    case Hang::raw_connect_pending:
      // Without the HTTP client the link goes straight to the raw line, so it is the raw connect
      // that hangs.
      capabilities().REQUESTS_AVAILABLE = false;
      link->send("x", network(stalled.port()));
      break;
    case Hang::serial_stuck:
      link->connect(serial(pty.device()), console.fn());
      // 256 KiB is far more than a pty buffers, and nobody reads the master, so the write cannot
      // finish.
      link->send(std::string(size_t{256} * 1024, 'x'), serial(pty.device()));
      break;
  }
  // Must fail to become idle: otherwise the destructor would be timed with no work to interrupt.
  // The 300 ms also give the worker time to get stuck.
  ASSERT_FALSE(link->wait_idle(300ms)) << "the display should hold the delivery";
  auto t0 = Clock::now();
  link.reset();
  EXPECT_LT(elapsed_since(t0), 600ms);
}

INSTANTIATE_TEST_SUITE_P(Led, PromptStop,
                         ::testing::ValuesIn(std::vector<HangCase>{
                             {"http_no_reply", Hang::http_no_reply},
                             {"http_connect_pending", Hang::http_connect_pending},
                             {"raw_connect_pending", Hang::raw_connect_pending},
                             {"serial_stuck", Hang::serial_stuck},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST_F(LedTest, DisconnectAbandonsTheDeliveryInProgress) {
  // A display that never answers would get the raw line after the reply
  // time-out; once output is off, nothing more may reach it.
  FakeTcpDisplay display(FakeTcpDisplay::Mode::record);
  LedLink link;
  link.send("x", network(display.port()));
  // Disconnecting before the display has accepted would only drop a delivery that had not reached
  // it.
  ASSERT_TRUE(test::wait_until([&] { return display.accepted() > 0; }, 1s));
  auto t0 = Clock::now();
  link.disconnect();
  EXPECT_LT(elapsed_since(t0), 100ms);
  // The worker must give up the exchange early, and not sit out the reply time-out.
  EXPECT_TRUE(link.wait_idle(500ms));
  test::let_time_pass(1200ms);  // past the reply time-out, when a raw line would follow
  // The one accepted connection is the HTTP request itself; a raw line would have made it two.
  EXPECT_EQ(display.accepted(), 1) << "no raw line after disconnect";
}

}  // namespace
}  // namespace orv::led
