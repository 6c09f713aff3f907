// The built program, started from a temporary directory on the virtual
// display and driven like a person.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "settings/settings_codec.hpp"
#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

const std::string kDefaults = settings::encode(Settings{});

bool white(Pixel p) { return p.r > 240 && p.g > 240 && p.b > 240; }

// Waits until some of the text shows in the rectangle.
bool wait_for_text(int x0, int y0, int x1, int y1) {
  return wait_until([&] { return Screenshot().count(x0, y0, x1, y1, white) > 0; }, 3s);
}

TEST(Strip, StartsWithItsConsoleLinesAcrossTheTopOfTheScreen) {
  RunningTicker t;
  EXPECT_EQ(t.proc->out(),
            "Starting Orvanta...\nRoot window created\nTextTicker application initialized\nStarting main loop...\n");
  EXPECT_EQ(t.window.x, 0);
  EXPECT_EQ(t.window.y, 0);
  EXPECT_EQ(t.window.width, kScreenWidth);
  EXPECT_EQ(t.window.height, 60);
}

TEST(Strip, ShowsWhiteTextOverItsGreyShadow) {
  // Scrolling right with a very long period: the text stands whole at x 1.
  RunningTicker t(R"({"text_direction": "right", "scroll_speed": 1000000, "text_content": "WWWWWWWW",
                      "font_size": 30})");
  ASSERT_TRUE(wait_for_text(0, 0, 400, 60));
  Screenshot shot;
  auto shadow = [](Pixel p) { return p == Pixel{0x33, 0x33, 0x33}; };
  auto black = [](Pixel p) { return p == Pixel{0, 0, 0}; };
  EXPECT_GT(shot.count(0, 0, 400, 60, white), 200);
  EXPECT_GT(shot.count(0, 0, 400, 60, shadow), 50);
  // Far from the text the strip is black.
  EXPECT_EQ(shot.count(800, 5, 1200, 55, black), 400 * 50);
}

TEST(Strip, AClickAndEscapeSaveTheDefaultsAndEnd) {
  RunningTicker t;
  EXPECT_FALSE(t.app.has_settings());
  t.escape();
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(t.app.read_settings(), kDefaults);
  EXPECT_EQ(t.app.read_settings().size(), 750u);
}

TEST(Strip, ComesBackAsItWasLeft) {
  RunningTicker t;
  // Right click on the strip, then the "📐 Text Direction" cascade, "⬇️  Down".
  const auto& main = menu_layout(".menu");
  const auto& direction = menu_layout(".menu.direction");
  click(300, 30, 3);
  ASSERT_TRUE(wait_for_menu());
  click(300 + 40, 30 + main.center_y[11]);
  ASSERT_TRUE(wait_for_menu("direction"));
  click(300 + main.width + 40, 30 + main.center_y[11] - direction.center_y[0] + direction.center_y[3]);
  ASSERT_TRUE(wait_for_menu_closed());
  t.escape();
  ASSERT_EQ(t.wait_exit(), 0);
  std::string saved = t.app.read_settings();
  EXPECT_NE(saved.find(R"("text_direction": "down")"), std::string::npos) << saved;

  t.restart();
  // Down: the text is centred on the top edge, so its lower half shows near y 0.
  ASSERT_TRUE(wait_for_text(0, 0, kScreenWidth, 60));
  t.escape();
  ASSERT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(t.app.read_settings(), saved);
}

TEST(Strip, FindsItsSettingsWhenStartedFromElsewhere) {
  TempAppDir app;
  app.write_settings(R"({"font_size": 40})");
  TempDir elsewhere;
  auto proc = app.start(elsewhere.path());
  ASSERT_TRUE(proc->wait_for_output("Starting main loop...", 10s));
  auto w = wait_for_window("Text Ticker");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->height, 68);
  click_strip_and_escape();
  ASSERT_EQ(proc->wait(5s), 0);
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "settings.txt"));
  EXPECT_NE(app.read_settings().find(R"("font_size": 40)"), std::string::npos);
}

TEST(Strip, AnUnreadableSettingsFileEndsStartUpWithTheReport) {
  // The report, exit 0 and no strip; the console's text. Nobody reads this
  // console (standard error is no terminal): the report shows in a box too,
  // and closing it ends the program.
  auto ends_with_report = [](const TempAppDir& app, const std::string& what) {
    auto proc = app.start();
    EXPECT_TRUE(close_error_box()) << what << ": no box";
    EXPECT_EQ(proc->wait(10s), 0) << what;
    EXPECT_NE(proc->out().find("Error running application: "), std::string::npos) << proc->out();
    EXPECT_EQ(proc->out().find("Starting main loop..."), std::string::npos);
    EXPECT_NE(proc->err().find("Stack trace"), std::string::npos);
    EXPECT_TRUE(find_windows("Text Ticker").empty());
    return proc->out();
  };
  for (const std::string bad : {"", "{\"font_size\": ", "\xef\xbb\xbf", "[1]", "not json"}) {
    TempAppDir app;
    app.write_settings(bad);
    ends_with_report(app, bad);
    EXPECT_EQ(app.read_settings(), bad);
  }
  // What is not a regular file is refused: never waited on (a FIFO without a
  // writer), never read without end (/dev/zero), and left as it is.
  struct Special {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string message;
    std::function<bool(const std::filesystem::path&)> still;
  };
  const std::vector<Special> specials{
      {"FIFO", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "Not a regular file: ", [](const auto& p) { return std::filesystem::is_fifo(p); }},
      {"link to /dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "Not a regular file: ", [](const auto& p) { return std::filesystem::is_symlink(p); }},
      {"folder", [](const auto& p) { std::filesystem::create_directory(p); },
       "Is a directory: ", [](const auto& p) { return std::filesystem::is_directory(p); }},
  };
  for (const Special& c : specials) {
    TempAppDir app;
    c.make(app.settings_path());
    const std::string out = ends_with_report(app, c.name);
    EXPECT_NE(out.find(c.message + "'" + app.settings_path().string() + "'"), std::string::npos) << c.name << out;
    EXPECT_TRUE(c.still(app.settings_path())) << c.name;
  }
}

// Started from a terminal, the report is read there: no box, and the program
// ends at once. (script gives the program a terminal for standard error.)
TEST(Strip, FromATerminalTheReportShowsNoBox) {
  TempAppDir app;
  app.write_settings("[]");
  Process proc({"script", "--quiet", "--return", "--command", app.exe().string(), "/dev/null"}, app.path());
  const auto ended = proc.wait(10s);
  EXPECT_FALSE(window_mapped("Error"));
  if (!ended) close_error_box();
  ASSERT_EQ(ended, 0);
  EXPECT_NE(proc.out().find("Error running application: "), std::string::npos) << proc.out();
}

// Valid JSON that once ended start-up: a number beyond a double (also under a
// key nobody reads) and a lone surrogate.
TEST(Strip, AnyValidJsonStarts) {
  RunningTicker t(R"({"unknown": 1e400, "transparency_level": 1e400, "text_content": "lone \ud800"})");
  EXPECT_NE(t.proc->out().find("Ignoring setting transparency_level: number out of range"), std::string::npos)
      << t.proc->out();
  t.escape();
  ASSERT_EQ(t.wait_exit(), 0);
  const std::string saved = t.app.read_settings();
  EXPECT_NE(saved.find(R"("text_content": "lone \ufffd")"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("transparency_level": 0.85)"), std::string::npos) << saved;
}

TEST(Strip, HostileSettingsRunNothing) {
  TempDir dir;
  const std::string marker = (dir / "ran").string();
  const std::string hostile = "[exec touch " + marker + "] $env(HOME) {";
  {
    RunningTicker t("{\"text_content\": " + settings::quote(hostile) +
                    ", \"font_family\": " + settings::quote(hostile) + "}");
    t.escape();
    ASSERT_EQ(t.wait_exit(), 0);
    EXPECT_NE(t.app.read_settings().find(settings::quote(hostile)), std::string::npos);
  }
  // An unknown colour cannot be drawn: the report, and still nothing runs.
  TempAppDir app;
  app.write_settings("{\"bg_color\": " + settings::quote(hostile) + "}");
  auto proc = app.start();
  EXPECT_TRUE(close_error_box());
  ASSERT_EQ(proc->wait(10s), 0);
  EXPECT_NE(proc->out().find("Error running application: unknown color name"), std::string::npos) << proc->out();
  EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace orv::test
