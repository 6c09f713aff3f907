// The content queue in the built program: a queue file's items on the strip
// in turn, the strip growing for a picture and coming back, the menu's Add
// Marker and Clear Queue, and a queue file written by another program.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "settings/settings_codec.hpp"
#include "support/e2e.hpp"
#include "support/pictures.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

constexpr int kQueueCascade = 2;  // "📋 Content Queue" in the main menu
constexpr int kAddTextWithIcon = 0;
constexpr int kAddImage = 1;
constexpr int kAddReport = 2;
constexpr int kAddMarker = 3;
constexpr int kShowQueue = 5;
constexpr int kClearQueue = 6;

auto near(Pixel want, int tolerance = 40) {
  return [=](Pixel p) {
    return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
           std::abs(p.b - want.b) <= tolerance;
  };
}

int strip_height() {
  auto w = find_windows("Text Ticker");
  return w.empty() ? -1 : w[0].height;
}

// Pixels of `want` colour in the strip's top `rows` rows.
int strip_pixels(Pixel want, int rows) { return Screenshot().count(0, 0, kScreenWidth, rows, near(want)); }

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& p, const std::string& text) {
  const auto tmp = p.string() + ".tmp";
  std::ofstream(tmp) << text;
  std::filesystem::rename(tmp, p);
}

// Opens the Content Queue cascade and clicks `entry`.
void choose_in_queue_menu(int entry) { choose_from_cascade(kQueueCascade, ".menu.queue", entry); }

// Waits for the dialog titled `title`, checks that it holds the keyboard
// focus (it would not be the one that the keys reach otherwise), types
// `text` and Return into it, or Escape when there is no text, and waits for
// it to close.
void answer(const std::string& title, const std::optional<std::string>& text) {
  auto w = wait_for_window(title);
  ASSERT_TRUE(w) << title << ": no dialog";
  ASSERT_TRUE(wait_until([&] { return focused_toplevel() == w->id; }, 3000ms)) << title << ": never got the focus";
  if (text) {
    type_text(*text);
    press_key("Return");
  } else {
    press_key("Escape");
  }
  ASSERT_TRUE(wait_until([&] { return !window_mapped(title); }, 5000ms)) << title << ": stayed open";
}

TEST(ContentQueue, AQueueFilesItemsShowInTurnAndTheStripGrowsAndComesBack) {
  TempDir pictures;
  const std::string image = plain_picture(pictures, "blue.png", 200, 200, "blue");
  const std::string icon = plain_picture(pictures, "lime.png", 40, 40, "lime");
  RunningTicker t(R"({"scroll_speed": 1, "text_content": "OWN"})");
  write_file(t.app.path() / "content_queue.json",
             "[{\"type\": \"marker\", \"text\": \"MARK\", \"text_color\": \"#ff0000\"},\n"
             " {\"type\": \"image\", \"path\": " +
                 settings::quote(image) +
                 "},\n"
                 " {\"type\": \"text_with_icon\", \"text\": \"ICONTEXT\", \"icon_path\": " +
                 settings::quote(icon) + "}]\n");
  // Read at once when the menu is used: the list shows it.
  ASSERT_NO_FATAL_FAILURE(choose_in_queue_menu(kShowQueue));
  ASSERT_TRUE(wait_for_window("Content Queue"));
  press_key("Escape");
  ASSERT_TRUE(wait_until([] { return !window_mapped("Content Queue"); }, 3000ms));

  // The marker: a red oval and text, the strip 64 high.
  ASSERT_TRUE(wait_until([] { return strip_pixels({255, 0, 0}, 64) > 200; }, 20000ms));
  // The picture: the strip 240 high, the blue square in it.
  ASSERT_TRUE(wait_until([] { return strip_height() == 240 && strip_pixels({0, 0, 255}, 240) > 5000; }, 20000ms));
  // The text with its icon.
  ASSERT_TRUE(wait_until([] { return strip_pixels({0, 255, 0}, 240) > 500; }, 20000ms));
  // The round ends: back to 60.
  ASSERT_TRUE(wait_until([] { return strip_height() == 60; }, 20000ms));
  EXPECT_EQ(t.proc->out().find("Error"), std::string::npos) << t.proc->out();

  // Escape while the text with its icon shows again: the settings keep the
  // ticker's own text.
  ASSERT_TRUE(wait_until([] { return strip_pixels({0, 255, 0}, 240) > 500; }, 30000ms));
  t.escape();
  ASSERT_EQ(t.wait_exit(), 0);
  const std::string settings = t.app.read_settings();
  EXPECT_NE(settings.find(R"("text_content": "OWN")"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("ICONTEXT"), std::string::npos) << settings;
}

// Pixels of `want` colour in the rows y0 <= y < y1 of one screenshot.
int rows_pixels(const Screenshot& s, Pixel want, int y0, int y1) {
  return s.count(0, y0, kScreenWidth, y1, near(want));
}

TEST(ContentQueue, ALargeMarkerLiesWhollyOnTheStripAndABadColourIsRefusedOnce) {
  RunningTicker t(R"({"scroll_speed": 3, "text_content": "T"})");
  write_file(t.app.path() / "content_queue.json",
             R"([{"type": "marker", "text": "BADCOLOR", "text_color": "nosuchcolor"},
                 {"type": "marker", "text": "Hg BIG", "font_size": 72, "text_color": "#ff6b6b"}])");
  ASSERT_NO_FATAL_FAILURE(choose_in_queue_menu(kShowQueue));
  ASSERT_TRUE(wait_for_window("Content Queue"));
  press_key("Escape");
  ASSERT_TRUE(wait_until([] { return !window_mapped("Content Queue"); }, 3000ms));

  // Twice round: the strip grows around the whole 72-point text (none of it
  // on the top or bottom row), and returns to 60 between the rounds.
  const Pixel coral{255, 107, 107};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int top = -1, bottom = -1;
    ASSERT_TRUE(wait_until(
        [&] {
          const int h = strip_height();
          if (h <= 64) return false;
          Screenshot s;
          if (rows_pixels(s, coral, 1, h - 1) < 1000) return false;
          top = rows_pixels(s, coral, 0, 1);
          bottom = rows_pixels(s, coral, h - 1, h);
          return true;
        },
        20000ms));
    EXPECT_EQ(top, 0) << "cut at the top";
    EXPECT_EQ(bottom, 0) << "cut at the bottom";
    ASSERT_TRUE(wait_until([] { return strip_height() == 60; }, 20000ms));
  }
  // The bad marker: said once, when the file was read; no tick failed.
  const std::string out = t.proc->out();
  const std::string refused = "content_queue.json: item at index 0: text_color: unknown color name \"nosuchcolor\"";
  const size_t at = out.find(refused);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(refused, at + 1), std::string::npos) << out;
  EXPECT_EQ(out.find("Scroll tick error"), std::string::npos) << out;
}

// A double-click while a picture holds the strip taller: the window takes
// 1.5 times that height, 1.5 times the strip's own when the round ends, and
// the next double-click returns it to the strip's own.
TEST(ContentQueue, TheDoubleClicksExpansionOutlivesAPicture) {
  TempDir pictures;
  const std::string image = plain_picture(pictures, "red.png", 64, 64, "red");
  RunningTicker t(R"({"scroll_speed": 2, "text_content": "T"})");
  write_file(t.app.path() / "content_queue.json",
             "[{\"type\": \"image\", \"path\": " + settings::quote(image) + "}]\n");
  ASSERT_NO_FATAL_FAILURE(choose_in_queue_menu(kShowQueue));
  ASSERT_TRUE(wait_for_window("Content Queue"));
  press_key("Escape");
  ASSERT_TRUE(wait_until([] { return !window_mapped("Content Queue"); }, 3000ms));

  ASSERT_TRUE(wait_until([] { return strip_height() == 104; }, 20000ms));
  double_click(500, 30);
  ASSERT_TRUE(wait_until([] { return strip_height() == 156; }, 3000ms)) << strip_height();
  ASSERT_TRUE(wait_until([] { return strip_height() == 90; }, 20000ms)) << strip_height();
  double_click(500, 30);
  // Back to 60, or (on a slow machine) the next round's picture at 104.
  ASSERT_TRUE(wait_until([] { return strip_height() == 60 || strip_height() == 104; }, 3000ms)) << strip_height();
}

TEST(ContentQueue, AddMarkerAndClearQueueFromTheMenu) {
  RunningTicker t(R"({"text_color": "#ffd700"})");
  const auto file = t.app.path() / "content_queue.json";
  ASSERT_NO_FATAL_FAILURE(choose_in_queue_menu(kAddMarker));
  ASSERT_NO_FATAL_FAILURE(answer("Add Marker", "HELLO [exec true]"));
  ASSERT_NO_FATAL_FAILURE(answer("Open", std::nullopt));          // no icon
  ASSERT_NO_FATAL_FAILURE(answer("Marker Color", std::nullopt));  // the ticker's text colour
  ASSERT_TRUE(wait_until([&] { return read_file(file).find("HELLO [exec true]") != std::string::npos; }, 5000ms));
  const std::string written = read_file(file);
  EXPECT_NE(written.find(R"("type": "marker")"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("text_color": "#ffd700")"), std::string::npos) << written;
  EXPECT_EQ(written.find("icon_path"), std::string::npos) << written;

  // Clear Queue asks first: Escape says no, Tab and Return say yes.
  ASSERT_NO_FATAL_FAILURE(choose_in_queue_menu(kClearQueue));
  ASSERT_NO_FATAL_FAILURE(answer("Clear Queue", std::nullopt));
  EXPECT_EQ(read_file(file), written);
  ASSERT_NO_FATAL_FAILURE(choose_in_queue_menu(kClearQueue));
  auto question = wait_for_window("Clear Queue");
  ASSERT_TRUE(question);
  ASSERT_TRUE(wait_until([&] { return focused_toplevel() == question->id; }, 3000ms));
  press_key("Tab");
  press_key("Return");
  ASSERT_TRUE(wait_until([&] { return read_file(file) == "[]\n"; }, 5000ms));
  ASSERT_TRUE(t.proc->running());
  // settings.txt never holds the queue.
  t.escape();
  ASSERT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(t.app.read_settings().find("HELLO"), std::string::npos);
}

// Each Add entry through its real dialogs, one after the other: each dialog
// of a chain must hold the focus when it opens.
struct AddCase {
  const char* name;
  int entry;
  // The dialogs in turn: title, and what is typed (nothing: Escape).
  std::vector<std::pair<const char*, std::function<std::optional<std::string>(const TempDir&)>>> dialogs;
  std::vector<std::string> written;  // in the queue file afterwards
};

class AddThroughDialogs : public ::testing::TestWithParam<AddCase> {};

std::optional<std::string> typed(const std::string& text) { return text; }

TEST_P(AddThroughDialogs, EachDialogHoldsTheFocusAndTheItemIsWritten) {
  const AddCase& c = GetParam();
  TempDir files;
  plain_picture(files, "icon.png", 40, 40, "lime");
  plain_picture(files, "photo.png", 300, 200, "blue");
  std::ofstream(files / "today.rtf") << R"({\rtf1 Today\par Tomorrow})";
  RunningTicker t;
  const auto file = t.app.path() / "content_queue.json";
  ASSERT_NO_FATAL_FAILURE(choose_in_queue_menu(c.entry));
  for (const auto& [title, text] : c.dialogs) ASSERT_NO_FATAL_FAILURE(answer(title, text(files)));
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(file); }, 5000ms));
  const std::string written = read_file(file);
  for (const std::string& part : c.written) {
    std::string want = part;
    if (auto at = want.find("$DIR"); at != std::string::npos) want.replace(at, 4, files.path().string());
    EXPECT_NE(written.find(want), std::string::npos) << want << " not in " << written;
  }
  ASSERT_TRUE(t.proc->running());
  EXPECT_TRUE(wait_until([&] { return focused_toplevel() == t.window.id; }, 3000ms)) << "the strip did not get it back";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AddThroughDialogs,
    ::testing::Values(AddCase{"TextWithIcon",
                              kAddTextWithIcon,
                              {{"Add Text with Icon", [](const TempDir&) { return typed("NEWS"); }},
                               {"Open", [](const TempDir& d) { return typed((d / "icon.png").string()); }}},
                              {R"("type": "text_with_icon")", R"("text": "NEWS")", R"("icon_path": "$DIR/icon.png")"}},
                      AddCase{
                          "Image",
                          kAddImage,
                          {{"Open", [](const TempDir& d) { return typed((d / "photo.png").string()); }}},
                          {R"("type": "image")", R"("path": "$DIR/photo.png")", R"("width": 300)", R"("height": 200)"}},
                      AddCase{"Report",
                              kAddReport,
                              {{"Open", [](const TempDir& d) { return typed((d / "today.rtf").string()); }}},
                              {R"("type": "report")", R"("path": "$DIR/today.rtf")", R"("format": "rtf")"}},
                      AddCase{"MarkerWithIcon",
                              kAddMarker,
                              {{"Add Marker", [](const TempDir&) { return typed("ALERT"); }},
                               {"Open", [](const TempDir& d) { return typed((d / "icon.png").string()); }},
                               {"Marker Color", [](const TempDir&) { return std::optional<std::string>(); }}},
                              {R"("type": "marker")", R"("text": "ALERT")", R"("icon_path": "$DIR/icon.png")"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::test
