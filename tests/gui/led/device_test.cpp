// The device protocols through the running ticker, each against a fake that
// speaks it as its firmware documents: a message when the text changes and
// none while it does not, never faster than led_max_per_second, again after a
// quiet period, retried at the same pace, and the device cleared when output
// goes off.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "led_ticker_fixture.hpp"
#include "support/fake_devices.hpp"
#include "support/process.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Runs the ticker against local fakes of LED displays and checks what reaches them, how often, and
// what is said on the console. A test first makes the fake, because its port or device path goes
// into the settings, then writes preferences.json, and then makes the ticker. From there it pumps
// events and polls the fake until the expected messages have come. DeviceProtocol puts the same
// expectations to four kinds of device through DeviceUnderTest, which hides whether HTTP, TCP or a
// serial line lies beneath. The later suites use the fakes directly for failures, cut texts,
// broken replies, the fallback protocol and shutdown.
enum class Device { wled, awtrix, alpha_tcp, alpha_serial };

// The name becomes the suffix of the test's name, so it must be unique and made of letters and
// digits, as GoogleTest demands.
struct DeviceCase {
  const char* name;
  Device device;
};

// One fake device of the case's kind, and what it has shown so far, each
// message with the moment it was seen.
class DeviceUnderTest {
 public:
  // Exactly one of http_, tcp_ and pty_ is set here and stays set; the other methods tell the kind
  // of device by which pointer is not null.
  explicit DeviceUnderTest(Device d) : device_(d) {
    switch (d) {
      case Device::wled: http_ = std::make_unique<FakeHttpDevice>(FakeHttpDevice::Firmware::wled); break;
      case Device::awtrix: http_ = std::make_unique<FakeHttpDevice>(FakeHttpDevice::Firmware::awtrix); break;
      case Device::alpha_tcp: tcp_ = std::make_unique<FakeTcpDisplay>(FakeTcpDisplay::Mode::record); break;
      case Device::alpha_serial: pty_ = std::make_unique<Pty>(); break;
    }
  }

  // The settings.txt members that point the ticker at this device.
  std::string led_members() const {
    // Gives members without braces or an outer comma, so that start() can put them between the
    // text and further members. A serial device is named by its path, a network one by address and
    // port.
    if (pty_) return R"("led_enabled": true, "led_type": "serial", "led_port": ")" + pty_->device() + "\"";
    const int port = http_ ? http_->port() : tcp_->port();
    return R"("led_enabled": true, "led_type": "network", "led_ip": "127.0.0.1", "led_port_num": )" +
           std::to_string(port);
  }
  const char* protocol() const {
    return device_ == Device::wled ? "wled" : device_ == Device::awtrix ? "awtrix" : "alpha";
  }

  // What it has shown, read anew (call it often: the moments are when it saw them).
  std::vector<DeviceShows> shown() {
    // The HTTP fakes keep their own list of what was shown; the rest of this method serves the
    // Alpha devices, whose raw bytes must be parsed here.
    if (http_) return http_->shown();
    std::string bytes;
    if (pty_) {
      // Each read gives only what came since the last one, so the bytes are gathered in a member
      // and the whole stream is parsed anew each time.
      serial_bytes_ += pty_->read_all(0ms);
      bytes = serial_bytes_;
    } else {
      for (const auto& c : tcp_->connections()) bytes += c;
    }
    std::string garbage;
    auto packets = parse_alpha_packets(bytes, &garbage);
    EXPECT_EQ(garbage, "") << "bytes that are no Alpha packet";
    // Parsing starts from the first byte on every call, so the packets already in alpha_ come out
    // again. Only those past its size are new: with 2 recorded and 3 parsed, just the third is
    // checked and stamped. This relies on earlier packets keeping their index.
    for (size_t i = alpha_.size(); i < packets.size(); ++i) {
      const AlphaPacket& p = packets[i];
      EXPECT_TRUE(p.checksum_ok);
      EXPECT_EQ(p.type_code, "Z");
      EXPECT_EQ(p.address, "00");
      EXPECT_EQ(p.command, "A");
      EXPECT_EQ(p.label, 'A');
      EXPECT_EQ(p.position, ' ');
      EXPECT_EQ(p.mode, 'a');
      // The moment is that of this poll, not of arrival, so a timing check is only as fine as the
      // calls to shown(). Alpha packets carry no colour or effect here, hence the empty string and
      // -1.
      alpha_.push_back(DeviceShows{Clock::now(), p.text, "", -1});
    }
    return alpha_;
  }
  // Empty for the Alpha devices, whose packets are checked in shown() instead.
  std::vector<std::string> violations() const { return http_ ? http_->violations() : std::vector<std::string>{}; }
  // What the device shows for a text we sent, as it would show it.
  std::string as_shown(const std::string& text) const {
    // An Alpha display is cleared with a single space, so an empty text is expected as " " there
    // and as "" on the HTTP devices.
    if (device_ == Device::alpha_tcp || device_ == Device::alpha_serial) return text.empty() ? " " : text;
    return text;
  }
  // The two firmwares report colour in different notations. It has a meaning only where
  // shows_color() is true.
  std::string white() const { return device_ == Device::awtrix ? "#FFFFFF" : "255,255,255"; }
  bool shows_color() const { return http_ != nullptr; }

  FakeHttpDevice* http() { return http_.get(); }
  Pty* pty() { return pty_.get(); }

 private:
  Device device_;
  std::unique_ptr<FakeHttpDevice> http_;
  std::unique_ptr<FakeTcpDisplay> tcp_;
  std::unique_ptr<Pty> pty_;
  std::string serial_bytes_;
  std::vector<DeviceShows> alpha_;
};

class DeviceProtocol : public LedTickerTest, public ::testing::WithParamInterface<DeviceCase> {
 protected:
  void SetUp() override {
    LedTickerTest::SetUp();
    device = std::make_unique<DeviceUnderTest>(GetParam().device);
  }
  void TearDown() override {
    // The device is missing if the base SetUp did not get through, and TearDown runs even then.
    if (device) {
      for (const auto& v : device->violations()) ADD_FAILURE() << "not as documented: " << v;
    }
    LedTickerTest::TearDown();
    // Released after the base teardown, so the fake is still there for whatever is sent while that
    // runs.
    device.reset();
  }
  void write_preferences(int per_second) {
    write_file(dir / "preferences.json", std::string(R"({"led_protocol": ")") + device->protocol() +
                                             R"(", "led_max_per_second": )" + std::to_string(per_second) + "}");
  }
  // The text goes into the JSON unescaped, so it must hold no quotes or backslashes. `more` must
  // begin with a comma, as it follows the last LED member directly.
  TextTicker& start(const std::string& text, int per_second = 2, const std::string& more = "") {
    write_preferences(per_second);
    return make_ticker(R"({"text_content": ")" + text + "\", " + device->led_members() + more + "}");
  }
  // Processes events until the device has shown `n` messages.
  bool pump_for_shown(size_t n, int timeout_ms) {
    // Each check calls shown(), which also stamps new Alpha packets close to their arrival.
    return pump_until([&] { return device->shown().size() >= n; }, timeout_ms);
  }

  std::unique_ptr<DeviceUnderTest> device;
};

// The file and text_content both start as "one", so loading the file makes no change that would
// count as a second message.
TEST_P(DeviceProtocol, AnUnchangedTextIsSentOnceAndAChangeOfTheFileOnceMoreWithinASecond) {
  const fs::path file = dir / "news.txt";
  write_file(file, "one");
  TextTicker& t = start("one", 2, R"(, "loaded_text_file_path": ")" + file.string() + "\"");
  // A serial link opens 3 s after start; the network displays are sent to at once.
  ASSERT_TRUE(pump_for_shown(1, 6000));
  pump(10000);  // ten seconds of unchanged text: about a thousand scroll ticks
  auto shown = device->shown();
  // At 2 messages per second, sending in every free slot would have given about twenty by now.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, device->as_shown("one"));
  if (device->shows_color()) {
    EXPECT_EQ(shown[0].color, device->white());
  }
  if (GetParam().device == Device::wled) {
    EXPECT_EQ(shown[0].effect, FakeHttpDevice::kScrollingTextIndex) << "the effect is looked up by name";
    EXPECT_EQ(device->http()->info_requests(), 1u);
  }
  write_file(file, "two");
  fs::last_write_time(file, fs::last_write_time(file) + 2s);
  // Taken before the reload, so the second allowed below covers both reading the file and
  // delivering the text.
  const auto changed = Clock::now();
  t.text_source().check_and_reload_file();
  ASSERT_TRUE(pump_for_shown(2, 1000)) << "the change did not reach the device within a second";
  shown = device->shown();
  EXPECT_EQ(shown[1].text, device->as_shown("two"));
  EXPECT_LT(shown[1].at - changed, 1s);
  // Three gaps of 500 ms at this rate, long enough for a needless repeat to show up.
  pump(1500);
  EXPECT_EQ(device->shown().size(), 2u);
}

TEST_P(DeviceProtocol, TwentyChangesInASecondComeAtTheRateAndTheLastTextLast) {
  constexpr int kRate = 3;
  TextTicker& t = start("start", kRate);
  ASSERT_TRUE(pump_for_shown(1, 6000));
  // The gap at 3 per second is 333 ms, so after 600 ms the first change can go out without
  // waiting.
  pump(600);  // past the gap after the first message
  const size_t before = device->shown().size();
  const auto first_change = Clock::now();
  // Twenty changes 50 ms apart take about a second, far more than the rate lets through, so texts
  // in between are dropped.
  for (int i = 0; i < 20; ++i) {
    t.settings().strip.text_content = "change " + std::to_string(i);
    pump(50);
    device->shown();  // note the moments as they come
  }
  pump(1500);
  auto shown = device->shown();
  ASSERT_GT(shown.size(), before);
  std::vector<DeviceShows> burst(shown.begin() + static_cast<long>(before), shown.end());
  // The window is 950 ms rather than a full second: messages 333 ms apart fall at 0, 333 and 667
  // ms, and a fourth near 1000 ms would sit right on the edge.
  int in_first_second = 0;
  for (const auto& s : burst)
    if (s.at - first_change < 950ms) ++in_first_second;
  EXPECT_LE(in_first_second, kRate);
  EXPECT_GE(in_first_second, 2) << "the changes must not wait for the burst to end";
  // The division gives 333 ms, so gaps down to 273 ms pass. The 60 ms spare allows for moments
  // noted late by polling every 50 ms.
  for (size_t i = 1; i < burst.size(); ++i)
    EXPECT_GE(burst[i].at - burst[i - 1].at, 1000ms / kRate - 60ms) << "messages " << i - 1 << " and " << i;
  EXPECT_EQ(burst.back().text, device->as_shown("change 19"));
  // At most 7 messages for twenty changes.
  EXPECT_LE(burst.size(), static_cast<size_t>(2 * kRate + 1));
}

TEST_P(DeviceProtocol, AQuietTextIsSentAgainAndSwitchingOffClearsTheDevice) {
  TextTicker& t = start("again");
  t.led().resend_period = 1500ms;  // a minute, shortened for the test
  ASSERT_TRUE(pump_for_shown(1, 6000));
  ASSERT_TRUE(pump_for_shown(2, 4000)) << "no resend";
  for (const auto& s : device->shown()) EXPECT_EQ(s.text, device->as_shown("again"));

  // The variable is set before the handler is called, the order in which Tk treats a checkbutton
  // and its command.
  t.led_enabled_var.set(false);
  t.led().toggle_led_display();
  ASSERT_TRUE(pump_until([&] { return device->shown().back().text == device->as_shown(""); }, 3000));
  const DeviceShows cleared = device->shown().back();
  if (GetParam().device == Device::wled) {
    EXPECT_EQ(cleared.effect, FakeHttpDevice::kFirstEffect) << "the segment's own effect is set back";
  }
  // Counted once the clearing has arrived, so that anything further is a message to a device that
  // was switched off. The wait of 2500 ms exceeds the 1500 ms resend period.
  const size_t count = device->shown().size();
  pump(2500);  // past the resend period: a cleared device gets nothing more
  EXPECT_EQ(device->shown().size(), count);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceProtocol,
                         ::testing::Values(DeviceCase{"Wled", Device::wled}, DeviceCase{"Awtrix", Device::awtrix},
                                           DeviceCase{"AlphaOverTcp", Device::alpha_tcp},
                                           DeviceCase{"AlphaOnSerial", Device::alpha_serial}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter is a firmware, not a Device, because the failure is made with an HTTP status.
class FailingDevice : public LedTickerTest, public ::testing::WithParamInterface<FakeHttpDevice::Firmware> {};

TEST_P(FailingDevice, IsRetriedAtThePaceWithOneLineWhenItFailsAndOneWhenItWorks) {
  FakeHttpDevice device(GetParam());
  // Set before the ticker exists, so that the very first exchange fails.
  device.set_status(500);
  write_file(dir / "preferences.json", GetParam() == FakeHttpDevice::Firmware::wled ? R"({"led_protocol": "wled"})"
                                                                                    : R"({"led_protocol": "awtrix"})");
  ConsoleCapture console;
  TextTicker& t = make_ticker(led_settings("network", device.port()));
  // Both kinds of request count, since a WLED exchange can fail at the info lookup before any
  // message is sent.
  auto requests = [&] { return device.messages() + device.info_requests(); };
  ASSERT_TRUE(pump_until([&] { return requests() >= 1; }));
  const auto t0 = Clock::now();
  const size_t at_start = requests();
  pump(3000);
  // The real time is measured because pumping may overrun 3000 ms, and the upper bound grows with
  // it: 3 seconds allow 2 * 3 + 1 = 7 requests.
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const size_t retries = requests() - at_start;
  EXPECT_GE(retries, 3u) << "a failing device is tried again";
  EXPECT_LE(retries, static_cast<size_t>(2 * seconds + 1)) << "never faster than led_max_per_second";
  EXPECT_EQ(console.starting("LED delivery failed: HTTP status 500 from http://127.0.0.1:").size(), 1u);

  device.set_status(200);
  ASSERT_TRUE(pump_until([&] { return console.has("LED delivery works again"); }, 3000));
  pump(1200);
  // The prefix fits both the failure and the recovery line, so 2 means one of each, however many
  // attempts failed.
  EXPECT_EQ(console.starting("LED delivery").size(), 2u);

  // The status box tells the protocol and how the last delivery went.
  t.led().show_led_settings();
  ASSERT_FALSE(questions.messages.empty());
  const std::string& text = questions.messages.back().text;
  const std::string label = GetParam() == FakeHttpDevice::Firmware::wled ? "WLED" : "AWTRIX 3";
  EXPECT_TRUE(std::regex_search(
      text, std::regex("\n\nProtocol: " + label + "\nLast delivery: delivered at [0-9]{2}:[0-9]{2}:[0-9]{2}$")))
      << text;
  // front() is evaluated only when the expectation fails, that is when the list has an entry.
  EXPECT_TRUE(device.violations().empty()) << device.violations().front();
}

INSTANTIATE_TEST_SUITE_P(Firmware, FailingDevice,
                         ::testing::Values(FakeHttpDevice::Firmware::wled, FakeHttpDevice::Firmware::awtrix),
                         [](const auto& info) {
                           return std::string(info.param == FakeHttpDevice::Firmware::wled ? "Wled" : "Awtrix");
                         });

// WLED keeps a segment name of 32 bytes on an ESP8266 and 64 on an ESP32.
struct CutCase {
  const char* name;
  const char* arch;
  // In bytes, not characters.
  size_t limit;
};

class WledName : public LedTickerTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(WledName, ALongTextIsCutAtACharacterWithOneLine) {
  FakeHttpDevice device(FakeHttpDevice::Firmware::wled, GetParam().arch);
  write_file(dir / "preferences.json", R"({"led_protocol": "wled", "led_max_per_second": 10})");
  ConsoleCapture console;
  // "é" (two bytes) across every position, so that some cut falls inside it.
  std::string text;
  while (text.size() < 200) text += "ab\xc3\xa9";
  TextTicker& t = make_ticker(led_settings("network", device.port(), true, text));
  ASSERT_TRUE(pump_until([&] { return device.shown().size() >= 1; }));
  // The extra "x" shifts the text by one byte. In the four-byte pattern a cut at 32 falls between
  // characters without it, but with it the 32nd byte is the first half of "é", so only 31 bytes
  // may be kept. The same holds for 64 and 63.
  t.settings().strip.text_content = "x" + text;
  ASSERT_TRUE(pump_until([&] { return device.shown().size() >= 2; }));
  for (const auto& s : device.shown()) {
    EXPECT_LE(s.text.size(), GetParam().limit);
    EXPECT_GE(s.text.size(), GetParam().limit - 1);
    // rfind from position 0 asks whether the text starts with what was shown.
    EXPECT_TRUE(text.rfind(s.text, 0) == 0 || ("x" + text).rfind(s.text, 0) == 0) << "not a prefix: " << s.text;
    EXPECT_NE(static_cast<unsigned char>(s.text.back()), 0xc3) << "cut inside a character";
  }
  // Two texts were cut, yet the line comes once.
  EXPECT_EQ(console.starting("LED text is longer than the display keeps: cut to ").size(), 1u);
  EXPECT_TRUE(
      console.has("LED text is longer than the display keeps: cut to " + std::to_string(GetParam().limit) + " bytes"));
  EXPECT_TRUE(device.violations().empty()) << device.violations().front();
}

INSTANTIATE_TEST_SUITE_P(Chips, WledName,
                         ::testing::Values(CutCase{"Esp8266", "esp8266", 32}, CutCase{"Esp32", "esp32", 64}),
                         [](const auto& info) { return std::string(info.param.name); });

// Devices that misbehave, each a real socket: the strip keeps its pace, the
// descriptors stay as they were, one line says the device fails.
struct BadCase {
  const char* name;
  FakeTcpDisplay::Mode mode;
  std::string reply;
};

class BadDevice : public LedTickerTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadDevice, CostsTheStripNothingAndIsReportedOnce) {
  FakeTcpDisplay display(GetParam().mode, GetParam().reply);
  write_file(dir / "preferences.json", R"({"led_protocol": "wled", "led_max_per_second": 10})");
  ConsoleCapture console;
  TextTicker& t = make_ticker(led_settings("network", display.port(), true, "hello"));
  ASSERT_TRUE(pump_until([&] { return display.accepted() >= 1; }));
  // Counted after the first connection is accepted, so the descriptors of normal running are in
  // the baseline.
  const int fds = open_fd_count();
  const auto x0 = coords(t.strip().text_id())[0];
  // About two seconds of changes, during which the text must also have moved from x0.
  for (int i = 0; i < 20; ++i) {
    t.settings().strip.text_content = "hello " + std::to_string(i);  // a change each time: no waiting text is kept
    pump(100);
  }
  EXPECT_NE(coords(t.strip().text_id())[0], x0);
  // A device that never answers fails only when the ticker gives up waiting, so the line may come
  // well after the last change.
  ASSERT_TRUE(pump_until([&] { return !console.starting("LED delivery failed: ").empty(); }, 4000));
  EXPECT_EQ(console.starting("LED delivery failed: ").size(), 1u);
  EXPECT_TRUE(console.starting("LED delivery works again").empty());
  // Two seconds at ten per second, with four connections to spare.
  EXPECT_LE(display.accepted(), 2 * 10 + 4) << "never faster than led_max_per_second";
  // A hung exchange may hold one connection: the count stays within it.
  EXPECT_LE(open_fd_count(), fds + 2);
}

// Content-Length in the reply states this same number, so the length is honest and only the size
// is unusual.
constexpr size_t kHugeBody = size_t{10} << 20;  // 10 MB
// A reply far larger than any display's, on purpose.
const std::string kHugeReply =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(kHugeBody) + "\r\n\r\n" +
    std::string(kHugeBody, '[');  // NOLINT(bugprone-string-constructor)

INSTANTIATE_TEST_SUITE_P(Devices, BadDevice,
                         ::testing::Values(BadCase{"NeverAnswers", FakeTcpDisplay::Mode::silent, ""},
                                           BadCase{"ClosesEarly", FakeTcpDisplay::Mode::http_once, ""},
                                           BadCase{"AnswersGarbage", FakeTcpDisplay::Mode::http_once,
                                                   "garbage\r\n\r\n"},
                                           BadCase{"AnswersTenMegabytes", FakeTcpDisplay::Mode::http_once, kHugeReply}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LedTickerTest, AProtocolThatDoesNotFitTheKindFallsBackToTheLineOnEveryTick) {
  Pty pty;
  write_file(dir / "preferences.json", R"({"led_protocol": "awtrix"})");
  ConsoleCapture console;
  make_ticker(R"({"text_content": "tick", "led_enabled": true, "led_type": "serial", "led_port": ")" + pty.device() +
              "\"}");
  // The long limit leaves room for the serial link, which opens 3 s after start.
  ASSERT_TRUE(pump_for_line(console, "LED protocol awtrix does not fit a serial display: using line", 6000));
  // "tick\n" is 5 bytes, so this waits for twenty lines. Unlike the device protocols, the line
  // protocol repeats an unchanged text.
  const std::string got = pump_reading(pty, [](const std::string& s) { return s.size() >= size_t{20} * 5; });
  EXPECT_EQ(got.substr(0, 10), "tick\ntick\n");
}

TEST_F(LedTickerTest, ClosingTheTickerClearsTheDeviceAndWritesThePreferences) {
  FakeHttpDevice device(FakeHttpDevice::Firmware::awtrix);
  write_file(dir / "preferences.json", R"({"led_protocol": "awtrix", "from_a_later_version": [1]})");
  TextTicker& t = make_ticker(led_settings("android", device.port()));
  ASSERT_TRUE(pump_until([&] { return device.shown().size() >= 1; }));
  t.close_ticker();
  // Destroys the ticker, so `t` must not be used after this. No events can be pumped any more
  // either, hence wait_until below instead of pump_until.
  ticker.reset();
  ASSERT_TRUE(wait_until([&] { return device.shown().size() >= 2; }, 3000ms));
  EXPECT_EQ(device.shown().back().text, "") << "the app is removed";
  // The absent led_max_per_second is written with its default of 2, and the unknown member is kept
  // with its value.
  EXPECT_EQ(read_file(dir / "preferences.json"),
            "{\n  \"led_protocol\": \"awtrix\",\n  \"led_max_per_second\": 2,\n  \"from_a_later_version\": [\n    1\n  "
            "]\n}\n");
}

}  // namespace
}  // namespace orv::test
