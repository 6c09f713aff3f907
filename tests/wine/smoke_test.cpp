// orvanta.exe under Wine, driven from Linux like a person: the packaged
// folder copied to a new folder (named outside ASCII), the program started
// with Wine on the shared test display, clicked and keyed with xdotool, its
// screen read back, its settings file and LED output checked on real peers
// (an HTTP server, a pty that Wine maps to a COM port).
//
// Needs ORVANTA_WINDOWS_DIR (the orvanta-windows-x64 folder, unpacked from
// the zip as shipped), WINEPREFIX (a prefix made once for the run, holding
// what Wine lacks) and ORVANTA_TEST_DISPLAY (a 1920 x 1080 screen);
// scripts/windows-test sets them. Without them every test is skipped.
#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "gui/effects/desktop.hpp"
#include "support/app_dir.hpp"
#include "support/display.hpp"
#include "support/e2e_lock.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_led.hpp"
#include "support/pictures.hpp"
#include "support/process.hpp"
#include "support/wait.hpp"
#include "support/xdo.hpp"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kStripName = "Text Ticker";
constexpr int kStripWidth = 1920;
constexpr int kStripHeight = 60;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string default_settings() { return read_file(fs::path(ORVANTA_SOURCE_DIR) / "packaging" / "settings.txt"); }

// The default settings with some members replaced: {"key", "json value"}.
std::string settings_with(std::initializer_list<std::pair<std::string, std::string>> members) {
  std::string s = default_settings();
  for (const auto& [key, value] : members) {
    const std::string k = "\"" + key + "\": ";
    auto at = s.find(k);
    if (at == std::string::npos) throw std::runtime_error("no member " + key);
    auto begin = at + k.size();
    auto end = s.find_first_of(",}", begin);
    if (s[begin] == '"') end = s.find('"', begin + 1) + 1;
    if (s[begin] == '{') end = s.find('}', begin) + 1;
    s.replace(begin, end - begin, value);
  }
  return s;
}

// The packaged folder, copied into a new folder whose name is not ASCII.
class WineApp {
 public:
  WineApp() : parent_("orvanta-wine") {
    dir_ = parent_.path() / fs::path(u8"Orvanta Tëst ✓");
    fs::copy(env("ORVANTA_WINDOWS_DIR"), dir_, fs::copy_options::recursive);
    // The package's default settings.txt is what a user unzips; the tests
    // start from none, to see the program write it.
    fs::remove(dir_ / "settings.txt");
  }
  fs::path settings_path() const { return dir_ / "settings.txt"; }
  const fs::path& dir() const { return dir_; }
  void write_settings(const std::string& s) const { write_file(settings_path(), s); }
  std::string read_settings() const { return read_file(settings_path()); }

  // Started from another folder: the program must find its own.
  std::unique_ptr<Process> start() const {
    return std::make_unique<Process>(std::vector<std::string>{"wine", (dir_ / "orvanta.exe").string()}, parent_.path());
  }

 private:
  TempDir parent_;
  fs::path dir_;
};

// One running orvanta.exe with its strip mapped.
class Running {
 public:
  explicit Running(const WineApp& app) : proc(app.start()) {
    // The first start in a new prefix also builds Wine's font cache.
    auto w = wait_for_window(kStripName, 90000);
    if (!w) throw std::runtime_error("no strip: " + proc->out() + proc->err());
    strip = *w;
  }
  ~Running() {
    if (proc->running()) {
      proc->kill(9);
      proc->wait(5s);
    }
  }
  // Clicks the strip (it takes the keyboard focus) and presses Escape; the
  // exit status.
  std::optional<int> escape() {
    click(strip.x + 700, strip.y + strip.height / 2);
    // The focus comes once the click has been handled, late when the program
    // is still busy with its start: Escape again until it ends.
    std::optional<int> status;
    wait_until(
        [&] {
          press_key("Escape");
          status = proc->wait(1s);
          return status.has_value();
        },
        15s);
    return status;
  }
  std::unique_ptr<Process> proc;
  WindowInfo strip;
};

class WineSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (env("ORVANTA_WINDOWS_DIR").empty() || env("WINEPREFIX").empty()) GTEST_SKIP() << "not a Windows test run";
    ensure_display();
    // The keyboard focus as an earlier program leaves it, not the fresh
    // display's (which follows the pointer, into any window under it).
    focus_root();
  }
};

// Runs take turns with the other end-to-end runs of the machine, as the Linux
// ones do, unless scripts/windows-test gave this one a network namespace of
// its own (ORVANTA_OWN_NETWORK), where no other Orvanta can hold the guard's
// port.
class TurnsOutsideOwnNetwork : public ::testing::Environment {
 public:
  void SetUp() override {
    if (env("ORVANTA_OWN_NETWORK").empty() && !env("ORVANTA_WINDOWS_DIR").empty()) lock_ = std::make_unique<E2eLock>();
  }
  void TearDown() override { lock_.reset(); }

 private:
  std::unique_ptr<E2eLock> lock_;
};

[[maybe_unused]] ::testing::Environment* const turns = ::testing::AddGlobalTestEnvironment(new TurnsOutsideOwnNetwork);

bool strip_region_differs(const Screenshot& a, const Screenshot& b, int y0, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < a.width(); x += 2)
      if (!(a.at(x, y) == b.at(x, y))) return true;
  return false;
}

// What the zip holds is what runs: no stand-in for what Wine lacks (the
// prefix has it), no debug information in any binary (Wine reads a DLL
// whole), and Windows 10 as the oldest Windows in the project's own headers.
TEST(Package, HoldsStrippedBinariesForWindows10AndNoStandIn) {
  if (env("ORVANTA_WINDOWS_DIR").empty()) GTEST_SKIP() << "not a Windows test run";
  const fs::path pkg = env("ORVANTA_WINDOWS_DIR");
  EXPECT_FALSE(fs::exists(pkg / "bcryptprimitives.dll"));
  int binaries = 0;
  for (const auto& e : fs::directory_iterator(pkg)) {
    const std::string name = e.path().filename().string();
    const std::string ext = e.path().extension().string();
    if (ext != ".exe" && ext != ".dll") continue;
    ++binaries;
    SCOPED_TRACE(name);
    const RunResult sections = run({"x86_64-w64-mingw32-objdump", "-h", e.path().string()});
    ASSERT_EQ(sections.status, 0) << sections.err;
    EXPECT_EQ(sections.out.find(".debug_"), std::string::npos);
    if (name != "orvanta.exe" && name.rfind("orvanta-", 0) != 0) continue;
    const RunResult headers = run({"x86_64-w64-mingw32-objdump", "-p", e.path().string()});
    for (const char* field : {"MajorOSystemVersion\t10\n", "MinorOSystemVersion\t0\n", "MajorSubsystemVersion\t10\n",
                              "MinorSubsystemVersion\t0\n"})
      EXPECT_NE(headers.out.find(field), std::string::npos) << field;
  }
  EXPECT_GE(binaries, 10);
}

TEST_F(WineSmoke, StripScrollsSavesDefaultsAndRestoresAChange) {
  WineApp app;
  {
    Running r(app);
    EXPECT_EQ(r.strip.x, 0);
    EXPECT_EQ(r.strip.y, 0);
    EXPECT_EQ(r.strip.width, kStripWidth);
    EXPECT_EQ(r.strip.height, kStripHeight);
    // The text moves: a later picture of the strip differs from the first.
    Screenshot first;
    EXPECT_TRUE(wait_until([&] { return strip_region_differs(first, Screenshot(), 0, kStripHeight); }, 5s));
    // The right click opens the dark menu at the pointer.
    click(300, 30, 3);
    EXPECT_TRUE(wait_until(
        [] {
          Screenshot s;
          // The menu's background, #0a0a0a, over most of where it opens.
          return s.count(300, 60, 450, 200, [](Pixel p) { return near(p, {0x0a, 0x0a, 0x0a}, 3); }) > 10000;
        },
        10s))
        << "no menu";
    press_key("Escape");
    ASSERT_EQ(r.escape(), 0);
  }
  EXPECT_EQ(app.read_settings(), default_settings());
  EXPECT_EQ(app.read_settings().size(), 750u);

  // A changed setting is restored at the next start (the strip is red) and
  // saved again.
  app.write_settings(settings_with({{"bg_color", "\"#ff0000\""}}));
  {
    Running r(app);
    EXPECT_TRUE(wait_until([] { return near(Screenshot().at(1500, 8), {255, 0, 0}, 8); }, 10s));
    ASSERT_EQ(r.escape(), 0);
  }
  EXPECT_NE(app.read_settings().find("\"bg_color\": \"#ff0000\""), std::string::npos);
}

// Alt+F4 (WM_CLOSE, which the taskbar's "Close window" sends too) saves and
// closes as Escape does. The saved form differs from the file it started with
// (the unknown member goes), so the save shows.
TEST_F(WineSmoke, AltF4SavesAndClosesAsEscapeDoes) {
  WineApp app;
  app.write_settings(R"({"scroll_speed": 33, "unknown": 1})");
  Running r(app);
  click(r.strip.x + 700, r.strip.y + r.strip.height / 2);
  // The focus comes once the click has been handled: again until it ends.
  std::optional<int> status;
  wait_until(
      [&] {
        press_key("alt+F4");
        status = r.proc->wait(1s);
        return status.has_value();
      },
      15s);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(app.read_settings(), settings_with({{"scroll_speed", "33"}}));
}

// orvanta.exe has no console here: the report shows in an "Error" box too,
// and closing it ends the program.
TEST_F(WineSmoke, CorruptSettingsAreReportedAndExitZero) {
  WineApp app;
  app.write_settings("{\"text_content\": ");
  auto proc = app.start();
  EXPECT_TRUE(close_error_box(30s)) << "no box: " << proc->out();
  EXPECT_EQ(proc->wait(30s), 0);
  EXPECT_NE(proc->out().find("Error running application: "), std::string::npos) << proc->out() << proc->err();
  EXPECT_FALSE(window_mapped(kStripName));
}

TEST_F(WineSmoke, SecondStartExitsAndLeavesOneStrip) {
  WineApp app;
  Running first(app);
  auto second = app.start();
  EXPECT_EQ(second->wait(30s), 0);
  EXPECT_EQ(find_windows(kStripName).size(), 1u);
  EXPECT_TRUE(first.proc->running());
  EXPECT_EQ(first.escape(), 0);
}

TEST_F(WineSmoke, LedTextReachesAnHttpDisplay) {
  FakeHttpDisplay display;
  WineApp app;
  app.write_settings(settings_with({{"text_content", "\"Grüße ✓\""},
                                    {"led_enabled", "true"},
                                    {"led_type", "\"network\""},
                                    {"led_ip", "\"127.0.0.1\""},
                                    {"led_port_num", std::to_string(display.port())}}));
  Running r(app);
  // The first connection is made 3 s after start.
  ASSERT_TRUE(display.wait_for(3, 20s)) << r.proc->out();
  const auto req = display.requests().front();
  EXPECT_EQ(req.path, "/display");
  EXPECT_EQ(req.content_type, "application/json");
  EXPECT_NE(req.body.find("\"text\""), std::string::npos);
  EXPECT_NE(req.body.find("Grüße ✓"), std::string::npos) << req.body;
  EXPECT_EQ(r.escape(), 0);
}

// A display that takes the request and never answers holds no delivery past
// the time-outs (the reply within 1 s of the connect, 2 s in all): the
// exchange is given up and closed, the raw line follows on a connection of
// its own, the next delivery comes, and the strip scrolls on meanwhile.
TEST_F(WineSmoke, HttpDisplayThatNeverAnswersHoldsNoDelivery) {
  FakeTcpDisplay display(FakeTcpDisplay::Mode::record);
  WineApp app;
  app.write_settings(settings_with({{"text_content", "\"HELLO NET\""},
                                    {"led_enabled", "true"},
                                    {"led_type", "\"network\""},
                                    {"led_ip", "\"127.0.0.1\""},
                                    {"led_port_num", std::to_string(display.port())}}));
  Running r(app);
  ASSERT_TRUE(wait_until([&] { return display.accepted() >= 1; }, 20s)) << r.proc->out();
  // Closed by the program, within its time-outs and a margin for a busy
  // machine; held, it would stay open.
  ASSERT_TRUE(display.wait_for_connections(1, 4s)) << "the exchange was held past its time-outs";
  ASSERT_TRUE(display.wait_for_connections(4, 10s)) << "the deliveries stopped";
  const auto got = display.connections();
  EXPECT_EQ(got[0].rfind("POST /display ", 0), 0u) << got[0];
  EXPECT_EQ(got[1], "TEXT:HELLO NET\n");
  Screenshot first;
  EXPECT_TRUE(wait_until([&] { return strip_region_differs(first, Screenshot(), 0, kStripHeight); }, 5s));
  EXPECT_EQ(r.escape(), 0);
}

TEST_F(WineSmoke, LedTextReachesAComPort) {
  Pty line;
  // A serial line carries bytes unchanged. Wine cannot set a pty's line
  // settings (SetCommState fails there, and the program goes on without
  // them), so the test makes the line raw itself.
  termios tio{};
  ASSERT_EQ(tcgetattr(line.slave(), &tio), 0);
  cfmakeraw(&tio);
  ASSERT_EQ(tcsetattr(line.slave(), TCSANOW, &tio), 0);
  // Wine's COM ports are links in the prefix.
  const fs::path com = fs::path(env("WINEPREFIX")) / "dosdevices" / "com7";
  fs::remove(com);
  fs::create_symlink(line.device(), com);
  WineApp app;
  app.write_settings(settings_with({{"text_content", "\"HELLO COM\""},
                                    {"led_enabled", "true"},
                                    {"led_type", "\"serial\""},
                                    {"led_port", "\"COM7\""}}));
  Running r(app);
  const std::string got = line.read(30, 20s);
  EXPECT_NE(got.find("HELLO COM\n"), std::string::npos) << got << r.proc->out();
  EXPECT_NE(r.proc->out().find("Connected to serial LED: COM7"), std::string::npos) << r.proc->out();
  EXPECT_EQ(r.escape(), 0);
  fs::remove(com);
}

// A device protocol end to end: the WLED gets the text once, as its JSON API
// documents, and is cleared when Escape closes the ticker.
TEST_F(WineSmoke, WledGetsTheTextOnceAndIsClearedAtTheClose) {
  FakeHttpDevice device(FakeHttpDevice::Firmware::wled);
  WineApp app;
  write_file(app.dir() / "preferences.json", R"({"led_protocol": "wled"})");
  app.write_settings(settings_with({{"text_content", "\"HELLO WLED\""},
                                    {"led_enabled", "true"},
                                    {"led_type", "\"network\""},
                                    {"led_ip", "\"127.0.0.1\""},
                                    {"led_port_num", std::to_string(device.port())}}));
  Running r(app);
  ASSERT_TRUE(wait_until([&] { return device.shown().size() >= 1; }, 20s)) << r.proc->out();
  let_time_pass(3s);  // hundreds of scroll ticks, none of which sends again
  auto shown = device.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "HELLO WLED");
  EXPECT_EQ(shown[0].effect, FakeHttpDevice::kScrollingTextIndex);
  EXPECT_EQ(shown[0].color, "255,255,255");
  EXPECT_EQ(r.escape(), 0);
  ASSERT_TRUE(wait_until([&] { return device.shown().size() >= 2; }, 5s));
  EXPECT_EQ(device.shown().back().text, "");
  EXPECT_EQ(device.shown().back().effect, FakeHttpDevice::kFirstEffect);
  EXPECT_TRUE(device.violations().empty()) << device.violations().front();
}

// The Windows Imaging Component decodes BMP and ICO (the libvips DLL has no
// loader for them); PNG goes through libvips itself.
class WineLogo : public WineSmoke, public ::testing::WithParamInterface<const char*> {};

TEST_P(WineLogo, LogoStandsAtTheLeftEnd) {
  WineApp app;
  TempDir pictures;
  const std::string made = plain_picture(pictures, std::string("logo.") + GetParam(), 90, 60, "#00ff00");
  fs::copy_file(made, app.dir() / fs::path(made).filename());
  app.write_settings(
      settings_with({{"logo_path", std::string("\"logo.") + GetParam() + "\""}, {"logo_animation_enabled", "false"}}));
  Running r(app);
  EXPECT_TRUE(wait_until(
      [] {
        return near(Screenshot().at(30, 30), {0, 255, 0}, 16);
      },
      20s))
      << "pixel " << Screenshot().at(30, 30) << " " << r.proc->out();
  EXPECT_EQ(r.escape(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, WineLogo, ::testing::Values("bmp", "ico", "png"));

TEST_F(WineSmoke, BlurShowsTheWindowUnderTheStrip) {
  // A green window where the strip will stand, mapped before it.
  SolidWindow under(0, 0, kStripWidth, 200, {0, 200, 0}, false);
  WineApp app;
  app.write_settings(settings_with({{"gaussian_blur_enabled", "true"}, {"text_content", "\".\""}}));
  Running r(app);
  // The blurred picture of the green window lies under the (empty) text: the
  // strip turns green where it was black.
  EXPECT_TRUE(wait_until(
      [] {
        Pixel p = Screenshot().at(1200, 30);
        return p.g > 80 && p.g > p.r + 40 && p.g > p.b + 40;
      },
      10s))
      << "strip pixel " << Screenshot().at(1200, 30);
  EXPECT_EQ(r.escape(), 0);
}

// A see-through strip is a layered window, which Wine hands to a window
// manager unless the prefix says otherwise (scripts/wine-lib.sh): Escape
// after a click still ends it.
TEST_F(WineSmoke, SeeThroughStripTakesEscape) {
  WineApp app;
  app.write_settings(settings_with({{"transparency_enabled", "true"}}));
  Running r(app);
  EXPECT_EQ(r.escape(), 0) << r.proc->out();
  EXPECT_NE(app.read_settings().find("\"transparency_enabled\": true"), std::string::npos);
}

// The end of the Windows session (WM_QUERYENDSESSION, then WM_ENDSESSION, as
// a logoff or shutdown sends them; wineboot sends them here) saves as Escape
// does, and the program ends with status 0. Last: it ends every program of
// the prefix's session.
TEST_F(WineSmoke, TheSessionsEndSavesAndEndsWithStatusZero) {
  WineApp app;
  app.write_settings(R"({"scroll_speed": 33, "unknown": 1})");
  Running r(app);
  RunResult ended = run({"wine", "wineboot", "--end-session"}, 30s);
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(r.proc->wait(15s), 0) << r.proc->out();
  EXPECT_EQ(app.read_settings(), settings_with({{"scroll_speed", "33"}}));
}

}  // namespace
}  // namespace orv::test
