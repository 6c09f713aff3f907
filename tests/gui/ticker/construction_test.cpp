// The strip as the constructor builds it, and the settings it loads and saves.
#include <gtest/gtest.h>

#include <set>

#include "settings/settings_codec.hpp"
#include "support/process.hpp"
#include "support/ticker_fixture.hpp"

namespace orv::test {
namespace {

using Construction = TickerTest;

TEST_F(Construction, DefaultStripStandsAtTheTopWithTheFirstTickDone) {
  TextTicker& t = make_ticker();
  const int W = screen_width();
  EXPECT_EQ(tk->call({"wm", "overrideredirect", "."}).as_int(), 1);
  EXPECT_EQ(tk->call({"wm", "geometry", "."}).str(), std::to_string(W) + "x60+0+0");
  EXPECT_EQ(t.strip().height(), 60);
  EXPECT_EQ(cget(t.strip().canvas, "-background"), "black");
  EXPECT_EQ(cget(t.strip().canvas, "-height"), "60");
  EXPECT_EQ(cget(t.strip().canvas, "-highlightthickness"), "2");
  EXPECT_EQ(cget(t.strip().canvas, "-relief"), "raised");
  // The first tick has run inside the constructor.
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{W - 1.0, 30}));
  EXPECT_EQ(coords(t.strip().text_shadow_id()), (std::vector<double>{W + 2.0, 33}));
  EXPECT_EQ(itemcget(t.strip().text_id(), "-text"), "WELCOME TO KV-9");
  EXPECT_EQ(itemcget(t.strip().text_id(), "-fill"), "white");
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-fill"), "#333333");
  EXPECT_EQ(itemcget(t.strip().text_id(), "-anchor"), "w");
  // The shadow lies directly below the text.
  auto order = tk->call({t.strip().canvas, "find", "all"}).elements();
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0].as_int(), t.strip().text_shadow_id());
  EXPECT_EQ(order[1].as_int(), t.strip().text_id());
}

TEST_F(Construction, TheStripIsOnTheScreenWhenTheConstructorReturns) {
  // No event processed after construction: the strip does not wait for the
  // event loop (nor for the menu's idle work) to be mapped.
  ticker = std::make_unique<TextTicker>(*tk, TickerOptions{settings_file(), &questions});
  EXPECT_EQ(tk->call({"winfo", "viewable", "."}).as_int(), 1);
  EXPECT_EQ(tk->call({"winfo", "exists", ".menu"}).as_int(), 1);
}

TEST_F(Construction, LoadedSettingsShapeTheStrip) {
  TextTicker& t = make_ticker(
      R"({"font_size": 31, "bg_color": "#102030", "text_direction": "up", "canvas_border_enabled": false,
          "text_color": "#ff8800", "text_content": "Hello"})");
  EXPECT_EQ(t.strip().height(), 57);
  EXPECT_EQ(tk->call({"wm", "geometry", "."}).str(), std::to_string(screen_width()) + "x57+0+0");
  EXPECT_EQ(cget(t.strip().canvas, "-background"), "#102030");
  EXPECT_EQ(cget(t.strip().canvas, "-highlightthickness"), "0");
  EXPECT_EQ(itemcget(t.strip().text_id(), "-anchor"), "center");
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-fill"), "#000000");
  // Up: centred on the bottom edge, and the first tick moved it up one pixel.
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{screen_width() / 2.0, 56}));
}

TEST_F(Construction, HostileStringsAreShownAndNeverEvaluated) {
  const std::string marker = (dir / "evaluated").string();
  const std::string hostile = "[exec touch " + marker + "] $env(HOME) {";
  std::string json =
      "{\"text_content\": " + settings::quote(hostile) + ", \"font_family\": " + settings::quote(hostile) + "}";
  TextTicker& t = make_ticker(json);
  pump(50);
  EXPECT_EQ(itemcget(t.strip().text_id(), "-text"), hostile);
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-text"), hostile);
  EXPECT_FALSE(std::filesystem::exists(marker));

  // A colour is looked up as a name: unknown, so the strip cannot be built,
  // and nothing runs.
  restart();
  write_file(settings_file(), "{\"text_color\": " + settings::quote(hostile) + "}");
  EXPECT_THROW(make_ticker(), tk::TclError);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(Construction, UnreadableSettingsFailTheConstructorAndStayUntouched) {
  for (const std::string bad : {"", "{\"font_size\": 2", "\xef\xbb\xbf", "[]"}) {
    write_file(settings_file(), bad);
    EXPECT_THROW(make_ticker(), Error) << bad;
    EXPECT_EQ(read_file(settings_file()), bad);
    restart();
  }
}

TEST_F(Construction, CloseSavesTheStateOfTheMomentAndEndsTheWindow) {
  TextTicker& t = make_ticker(R"({"font_size": 30, "extra": 1, "text_direction": "right"})");
  t.settings().strip.text_content = "caf\xc3\xa9 \xf0\x9f\x98\x80";
  t.close_ticker();
  EXPECT_TRUE(root_destroyed());
  std::string saved = read_file(settings_file());
  EXPECT_NE(saved.find(R"("text_content": "caf\u00e9 \ud83d\ude00")"), std::string::npos);
  EXPECT_NE(saved.find(R"("font_size": 30)"), std::string::npos);
  EXPECT_NE(saved.find(R"("text_direction": "right")"), std::string::npos);
  EXPECT_EQ(saved.find("extra"), std::string::npos);
  // Nothing but the settings and the preferences beside them is left behind.
  std::set<std::string> files;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files.insert(e.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"preferences.json", "settings.txt"}));
}

TEST_F(Construction, ASaveOnAFullDiskReportsKeepsTheOldFileAndStillCloses) {
  TinyTmpfs disk;
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const auto path = disk.path() / "settings.txt";
  write_file(path, R"({"font_size": 24})");
  disk.fill();
  ticker = std::make_unique<TextTicker>(*tk, TickerOptions{path, &questions});
  ticker->settings().strip.text_content = std::string(8000, 'x');
  testing::internal::CaptureStdout();
  ticker->close_ticker();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error saving settings: "), std::string::npos) << out;
  EXPECT_EQ(read_file(path), R"({"font_size": 24})");
  EXPECT_TRUE(root_destroyed());
  // No temporary file is left behind.
  for (auto& e : std::filesystem::directory_iterator(disk.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A save killed before its rename leaves its temporary file behind, as large
// as the text. The next start removes every one: beside the settings file and
// beside the file its link names, and nothing else.
TEST_F(Construction, StartRemovesTheTemporariesOfKilledSaves) {
  namespace fs = std::filesystem;
  fs::create_directory(dir / "real");
  write_file(dir / "real" / "settings.txt", R"({"font_size": 40})");
  fs::create_symlink("real/settings.txt", settings_file());
  const std::vector<fs::path> stale{dir / "settings.txt.tmp-AbC123", dir / "settings.txt.tmp-zzzzzz",
                                    dir / "real" / "settings.txt.tmp-0a9Z8y"};
  const std::vector<fs::path> kept{dir / "settings.txt.tmp-short",  dir / "settings.txt.tmp-toolong7",
                                   dir / "settings.txt.tmp-abcde!", dir / "other.txt.tmp-abcdef",
                                   dir / "real" / "notes.txt",      dir / "xsettings.txt.tmp-abcdef"};
  for (const auto& p : stale) write_file(p, std::string(8 << 20, 'x'));
  for (const auto& p : kept) write_file(p, "keep");
  fs::create_directory(dir / "settings.txt.tmp-folder");
  fs::create_symlink("real/notes.txt", dir / "settings.txt.tmp-linked");

  TextTicker& t = make_ticker();
  EXPECT_EQ(t.settings().strip.font_size, 40);
  for (const auto& p : stale) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
  for (const auto& p : kept) EXPECT_EQ(read_file(p), "keep") << p;
  EXPECT_TRUE(fs::is_directory(dir / "settings.txt.tmp-folder"));
  EXPECT_TRUE(fs::is_symlink(dir / "settings.txt.tmp-linked"));
}

TEST_F(Construction, LoadedTransparencySetsTheAlphaAfterStart) {
  TextTicker& t = make_ticker(R"({"transparency_enabled": true, "transparency_level": 0.6})");
  (void)t;
  EXPECT_TRUE(pump_until([&] { return tk->call({"wm", "attributes", ".", "-alpha"}).as_double() == 0.6; }));
}

}  // namespace
}  // namespace orv::test
