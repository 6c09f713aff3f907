// The LED output through the running ticker: what reaches real fake displays,
// the connection lines, the connection at start, and a strip that never waits
// for a display.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "led_ticker_fixture.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
using LedOutputTest = LedTickerTest;

TEST_F(LedOutputTest, TheHttpBodyCarriesTheTextAndFollowsTheTextColour) {
  FakeHttpDisplay display;
  // The C++ literal puts \" into the settings file, which JSON loads as a plain quote. The
  // expected body has it escaped once more, so the text passes through one decoding and one
  // encoding.
  TextTicker& t = make_ticker(led_settings("network", display.port(), true, "Grüße ✓ \\\"quoted\\\""));
  ASSERT_TRUE(pump_until([&] { return display.count() >= 1; }));
  auto first = display.requests().front();
  EXPECT_EQ(first.path, "/display");
  EXPECT_EQ(first.content_type, "application/json");
  EXPECT_EQ(first.body, R"({"text":"Grüße ✓ \"quoted\"","color":"white"})");

  // The colour is changed in the settings alone, with no reconnect, so a running output has to
  // pick it up for its next delivery.
  t.settings().strip.text_color = "#ff8800";
  const std::string recoloured = R"({"text":"Grüße ✓ \"quoted\"","color":"#ff8800"})";
  ASSERT_TRUE(pump_until([&] { return display.requests().back().body == recoloured; }));
  // The colour changed for good: no later delivery goes back to the old one.
  size_t seen = display.count();
  ASSERT_TRUE(pump_until([&] { return display.count() >= seen + 5; }));
  auto all = display.requests();
  // The requests from index seen on arrived after the first recoloured one, so a single old colour
  // among them is a failure.
  for (size_t i = seen; i < all.size(); ++i) EXPECT_EQ(all[i].body, recoloured) << i;
}

// Which bytes a network display gets, by what it answers and whether the
// HTTP client is there.
struct WireCase {
  const char* name;
  bool http_client;
  FakeTcpDisplay::Mode mode;
  const char* reply;
  bool expect_raw;   // some connection carries exactly the raw line
  bool expect_http;  // some connection carries an HTTP request
};

class NetworkWire : public LedTickerTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(NetworkWire, HttpFirstTheRawLineOnlyWhenTheExchangeFails) {
  const WireCase& c = GetParam();
  // This replaces the true that SetUp stored, and it is in place before the ticker exists.
  // TearDown restores the saved flags.
  capabilities().REQUESTS_AVAILABLE = c.http_client;
  FakeTcpDisplay display(c.mode, c.reply);
  make_ticker(led_settings("android", display.port(), true, "Hi ✓"));
  // Six connections cover several deliveries, so that both an HTTP attempt and a raw line that
  // follows it have the chance to show up.
  ASSERT_TRUE(pump_until([&] { return display.connections().size() >= 6; }, 8000));
  bool raw = false, http = false;
  // A connection with no bytes is passed over, since it proves neither form. Bytes of another
  // shape fail the test at once.
  for (const auto& bytes : display.connections()) {
    if (bytes == "TEXT:Hi ✓\n")
      raw = true;
    else if (bytes.rfind("POST /display HTTP/1.1\r\n", 0) == 0)
      http = true;
    else if (!bytes.empty())
      ADD_FAILURE() << "unexpected bytes: " << bytes;
  }
  EXPECT_EQ(raw, c.expect_raw);
  EXPECT_EQ(http, c.expect_http);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkWire,
    ::testing::Values(
        // Closed without a reply: the exchange failed, the raw line follows.
        WireCase{"NoReply", true, FakeTcpDisplay::Mode::http_once, "", true, true},
        // An error status is still a reply: delivered, no raw line.
        WireCase{"Status500", true, FakeTcpDisplay::Mode::http_once,
                 "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false, true},
        // Without the HTTP client only raw lines go out.
        WireCase{"NoHttpClient", false, FakeTcpDisplay::Mode::record, "", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LedOutputTest, AnEmptyTextSendsNothingOnAnyLink) {
  FakeTcpDisplay display(FakeTcpDisplay::Mode::record);
  Pty pty;
  TextTicker& t = make_ticker(led_settings("network", display.port(), true, ""));
  // Nothing can be waited for when nothing should come, so a fixed span of 400 ms stands in for a
  // condition.
  pump(400);
  EXPECT_EQ(display.accepted(), 0);

  t.settings().led.led_type = led::Kind::serial;
  t.settings().led.led_port = pty.device();
  // The kind and port were changed under a running output; this call makes the connection anew for
  // the pty.
  t.led().connect_led_display();
  pump(400);
  EXPECT_EQ(pty.read_all(0ms), "");
  // The same link carries a text as soon as there is one.
  t.settings().strip.text_content = "x";
  // Deliveries may repeat, so reading stops at two bytes or more and just the first two are
  // compared: "x\nx\n" passes as well.
  EXPECT_EQ(pump_reading(pty, [](const std::string& s) { return s.size() >= 2; }).substr(0, 2), "x\n");
}

// The line a connection prints, by display.
struct ConnectCase {
  const char* name;
  const char* type;
  const char* ip;
  int port;          // 0: the listening fake's, -1: a refused one
  const char* line;  // {port} stands for the port used
};

class ConnectLine : public LedTickerTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectLine, ComesFromTheTestOffTheUiThread) {
  const ConnectCase& c = GetParam();
  FakeTcpDisplay listening(FakeTcpDisplay::Mode::silent);
  // Values other than 0 and -1 are used as they stand, so -5 and 99999 reach the range check
  // unchanged.
  int port = c.port == 0 ? listening.port() : c.port == -1 ? refused_port() : c.port;
  std::string line = c.line;
  // The 6 is the length of "{port}". The out-of-range cases spell their port out, so find gives
  // npos and their line stays as written.
  if (auto at = line.find("{port}"); at != std::string::npos) line.replace(at, 6, std::to_string(port));

  TextTicker& t = make_ticker();
  // The capture begins after the ticker is made, so output from its start does not enter the count
  // of lines below.
  ConsoleCapture console;
  t.settings().led.led_type = Closed<led::Kind>::from_text(c.type);
  t.settings().led.led_ip = c.ip;
  t.settings().led.led_port_num = port;
  t.settings().led.led_enabled = true;
  t.led().connect_led_display();
  ASSERT_TRUE(pump_for_line(console, line)) << line;
  // A second line would come after the awaited one, so the loop runs a little longer before the
  // count. The empty prefix matches each captured line.
  pump(100);
  EXPECT_EQ(console.starting("").size(), 1u) << "one line per connect";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectLine,
    ::testing::Values(
        ConnectCase{"Connected", "network", "127.0.0.1", 0, "Connected to network LED: 127.0.0.1:{port}"},
        ConnectCase{"Refused", "android", "127.0.0.1", -1, "Warning: Cannot reach android LED at 127.0.0.1:{port}"},
        ConnectCase{"PortAboveRange", "network", "127.0.0.1", 99999,
                    "LED connection test failed: port 99999 is out of range (1-65535)"},
        ConnectCase{"Ipv6Literal", "network", "::1", -1, "Warning: Cannot reach network LED at ::1:{port}"},
        ConnectCase{"NegativePort", "android", "127.0.0.1", -5,
                    "LED connection test failed: port -5 is out of range (1-65535)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LedOutputTest, AStalledConnectWarnsLaterAndAnUnusableAddressFailsTheTest) {
  StalledListener stalled;
  TextTicker& t = make_ticker();
  ConsoleCapture console;
  t.settings().led.led_type = led::Kind::network;
  t.settings().led.led_ip = "127.0.0.1";
  t.settings().led.led_port_num = stalled.port();
  t.settings().led.led_enabled = true;
  t.led().connect_led_display();
  // connect_led_display has returned; the test is still waiting.
  EXPECT_TRUE(console.lines().empty());
  const std::string warning = "Warning: Cannot reach network LED at 127.0.0.1:" + std::to_string(stalled.port());
  // The wait has to outlast the connection test's own time-out, since the stalled listener never
  // completes the connect.
  EXPECT_TRUE(pump_for_line(console, warning, 5000));

  for (const char* ip : {"bad host name", "http://127.0.0.1/"}) {
    t.settings().led.led_ip = ip;
    // The capture keeps earlier lines, so the second address must raise the count, say from 1 to
    // 2; a plain search would find the first address's line again.
    size_t before = console.starting("LED connection test failed: ").size();
    t.led().connect_led_display();
    EXPECT_TRUE(pump_until([&] { return console.starting("LED connection test failed: ").size() > before; }, 5000))
        << ip;
  }
  // Deliveries to such addresses fail silently and the strip goes on.
  auto x0 = coords(t.strip().text_id())[0];
  pump(200);
  EXPECT_NE(coords(t.strip().text_id())[0], x0);
}

TEST_F(LedOutputTest, SavedOutputConnectsAboutThreeSecondsAfterStart) {
  FakeTcpDisplay display(FakeTcpDisplay::Mode::silent);
  ConsoleCapture console;
  const std::string line = "Connected to network LED: 127.0.0.1:" + std::to_string(display.port());
  // The clock starts before the ticker is built, so building time counts too and can lengthen the
  // measured span but not shorten it.
  auto t0 = std::chrono::steady_clock::now();
  make_ticker(led_settings("network", display.port()));
  ASSERT_TRUE(pump_for_line(console, line, 6000));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // The lower bound sits just under 3 s, and the upper one leaves room for a loaded machine.
  EXPECT_GE(ms, 2950);
  EXPECT_LT(ms, 4500);
}

TEST_F(LedOutputTest, SavedOutputOfKindNoneConnectsNothing) {
  FakeTcpDisplay display(FakeTcpDisplay::Mode::record);
  ConsoleCapture console;
  TextTicker& t = make_ticker(led_settings("none", display.port()));
  // This runs past the three seconds after which a saved output would connect, so an attempt would
  // have shown by now.
  pump(3500);
  EXPECT_TRUE(console.lines().empty());
  EXPECT_EQ(display.accepted(), 0);
  EXPECT_TRUE(t.settings().led.led_enabled);  // as loaded; nothing switched it off
}

// Pixels the text moves in `ms`, counted tick by tick (a wrap jumps back).
double distance(const std::function<std::vector<double>()>& where, const std::function<void(int)>& pump, int ms) {
  double moved = 0;
  double last = where()[0];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    pump(5);
    double x = where()[0];
    // The text runs leftwards, so a falling x counts and a rising one is a wrap: 100 to 97 adds 3,
    // while -50 to 400 adds nothing.
    if (x < last) moved += last - x;
    last = x;
  }
  return moved;
}

// Displays that misbehave, each a real socket.
enum class BadDisplay { never_answers, answers_slowly, connect_stalls, refuses, unresolvable };

struct PaceCase {
  const char* name;
  BadDisplay display;
};

class StripPace : public LedTickerTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(StripPace, KeepsItsPaceWhateverTheDisplayDoes) {
  // The displays are held outside the switch so that the chosen one lives through all the rounds.
  // The other pointers stay null, which the checks at the end rely on.
  std::unique_ptr<FakeTcpDisplay> silent;
  std::unique_ptr<FakeHttpDisplay> slow;
  std::unique_ptr<StalledListener> stalled;
  std::string ip = "127.0.0.1";
  int port = 0;
  switch (GetParam().display) {
    case BadDisplay::never_answers:
      silent = std::make_unique<FakeTcpDisplay>(FakeTcpDisplay::Mode::silent);
      port = silent->port();
      break;
    case BadDisplay::answers_slowly:
      slow = std::make_unique<FakeHttpDisplay>(200, 700ms);
      port = slow->port();
      break;
    case BadDisplay::connect_stalls:
      stalled = std::make_unique<StalledListener>();
      port = stalled->port();
      break;
    case BadDisplay::refuses: port = refused_port(); break;
    case BadDisplay::unresolvable:
      ip = "no such host";
      port = 8080;
      break;
  }
  // Output is off in the settings file, so the first round without a display is not disturbed by a
  // connection at start.
  TextTicker& t = make_ticker(led_settings("network", port, false));
  t.settings().led.led_ip = ip;
  auto where = [&] { return coords(t.strip().text_id()); };
  auto pump_ms = [&](int ms) { pump(ms); };
  // Rounds with output off and on alternate, so that the machine's load
  // weighs on both alike.
  double off = 0, on = 0;
  for (int round = 0; round < 4; ++round) {
    t.led().disconnect_led_display();
    off += distance(where, pump_ms, 400);
    // disconnect_led_display clears this flag, so each round must set it again before connecting.
    t.settings().led.led_enabled = true;
    t.led().connect_led_display();
    on += distance(where, pump_ms, 400);
  }
  // A display that was never contacted could not slow the strip, and the comparison would prove
  // nothing.
  if (silent) {
    EXPECT_GT(silent->accepted(), 0) << "the display was never reached";
  }
  if (slow) {
    EXPECT_GT(slow->count(), 0u) << "the display was never reached";
  }
  // A strip that stood still would give 0 for both sums and pass the ratio below, so real movement
  // is required first.
  EXPECT_GT(off, 80);
  // One tenth is allowed for noise: with off at 200 px, on must reach 180 px.
  EXPECT_GE(on, 0.9 * off) << "off " << off << " px, on " << on << " px";
}

INSTANTIATE_TEST_SUITE_P(Cases, StripPace,
                         ::testing::Values(PaceCase{"NeverAnswers", BadDisplay::never_answers},
                                           PaceCase{"AnswersSlowly", BadDisplay::answers_slowly},
                                           PaceCase{"ConnectStalls", BadDisplay::connect_stalls},
                                           PaceCase{"Refuses", BadDisplay::refuses},
                                           PaceCase{"Unresolvable", BadDisplay::unresolvable}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LedOutputTest, ClosingWithAHungDisplaySavesAndLeavesNoLineBehind) {
  StalledListener stalled;
  FakeTcpDisplay silent(FakeTcpDisplay::Mode::silent);
  TextTicker& t = make_ticker(led_settings("network", silent.port()));
  // A delivery to the silent display is under way from here on, so closing meets a hung exchange
  // as well as a hung connection test.
  ASSERT_TRUE(pump_until([&] { return silent.accepted() >= 1; }));
  // A connection test that will not end on its own for 2 s.
  t.settings().led.led_port_num = stalled.port();
  t.led().connect_led_display();
  ConsoleCapture console;
  t.led_enabled_var.set(true);

  auto t0 = std::chrono::steady_clock::now();
  t.close_ticker();
  // Destroying the ticker is inside the timed span, so a destructor that waited out the 2 s
  // connection test would break the 1500 ms limit.
  ticker.reset();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_TRUE(root_destroyed());
  EXPECT_LT(ms, 1500) << "closing waited for the display";
  EXPECT_NE(read_file(settings_file()).find(R"("led_enabled": true)"), std::string::npos);
  let_time_pass(2500ms);  // past the connection test's time-out, with no line from it
  // gtest evaluates the streamed message just on failure, so front() is not called on an empty
  // list.
  EXPECT_TRUE(console.lines().empty()) << console.lines().front();
}

// Saving and closing the link are separate steps: a save that fails still
// closes the link, and its line names the save only.
TEST_F(LedOutputTest, AFailedSaveAtCloseStillClosesTheLink) {
  FakeHttpDisplay display;
  TextTicker& t = make_ticker(led_settings("network", display.port()));
  ASSERT_TRUE(pump_until([&] { return display.count() >= 1; }));
  std::filesystem::remove(settings_file());
  std::filesystem::create_directory(settings_file());  // nothing can be renamed over it
  ConsoleCapture console;
  t.close_ticker();
  EXPECT_TRUE(root_destroyed());
  EXPECT_FALSE(t.settings().led.led_enabled);
  EXPECT_TRUE(t.led().wait_idle(3s));
  EXPECT_EQ(console.starting("Error saving settings: ").size(), 1u);
  EXPECT_TRUE(console.starting("Error closing LED output").empty());
}

TEST_F(LedOutputTest, DisconnectingSwitchesOutputOffButLeavesTheCheckEntry) {
  FakeHttpDisplay display;
  TextTicker& t = make_ticker(led_settings("network", display.port()));
  ASSERT_TRUE(pump_until([&] { return display.count() >= 1; }));
  EXPECT_TRUE(t.led_enabled_var.get());
  t.led().disconnect_led_display();
  EXPECT_FALSE(t.settings().led.led_enabled);
  EXPECT_TRUE(t.led_enabled_var.get());
  // A delivery already under way may still raise the count, so the test waits for it to end before
  // taking the number to compare with.
  ASSERT_TRUE(t.led().wait_idle(3s));
  size_t count = display.count();
  pump(300);
  EXPECT_EQ(display.count(), count);
}

}  // namespace
}  // namespace orv::test
