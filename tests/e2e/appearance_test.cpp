// The appearance dialogs and the text file source of the built program,
// driven with the mouse and keyboard.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "dialogs/appearance.hpp"
#include "support/e2e.hpp"
#include "support/wait.hpp"
#include "ticker/text_ticker.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

// Entries of the context menu, by index.
constexpr int kSelectTextFile = 0;
constexpr int kFontFamily = 3;
constexpr int kFontSize = 4;

// Right-clicks the strip, waits for the dark menu to show, clicks an entry.
void choose_menu_entry(int entry) {
  const auto& main = menu_layout(".menu");
  click(200, 30, 3);
  auto menu_bg = [](Pixel p) { return p == Pixel{0x0a, 0x0a, 0x0a}; };
  ASSERT_TRUE(wait_until([&] { return Screenshot().count(210, 100, 200 + main.width - 10, 110, menu_bg) > 100; }, 5s))
      << "the menu did not open";
  std::this_thread::sleep_for(100ms);
  click(240, 30 + main.center_y[entry]);
}

// Where the family dialog's APPLY button stands, relative to the dialog's top
// left corner: measured once on an identical dialog built in this process.
struct Spot {
  int x = 0, y = 0;
};
Spot family_apply_button() {
  static std::optional<Spot> spot;
  if (!spot) {
    ensure_display();
    TempDir dir;
    tk::Interp tk;
    TextTicker t(tk, TickerOptions{dir / "settings.txt", nullptr});
    t.select_font();
    tk.update();
    for (const auto& w : tk.call({"winfo", "children", "."}).elements()) {
      if (tk.call({"winfo", "class", w}).str() != "Toplevel" ||
          tk.call({"wm", "title", w}).str() != appearance::kFamilyDialogTitle)
        continue;
      const std::string b = w.str() + ".buttons.apply";
      auto get = [&](const char* what, const std::string& path) { return tk.call({"winfo", what, path}).as_int(); };
      spot = Spot{get("rootx", b) - get("rootx", w.str()) + get("width", b) / 2,
                  get("rooty", b) - get("rooty", w.str()) + get("height", b) / 2};
    }
    if (!spot) throw std::runtime_error("no font family dialog");
  }
  return *spot;
}

nlohmann::json saved(RunningTicker& t) {
  t.escape();
  EXPECT_EQ(t.wait_exit(), 0);
  return nlohmann::json::parse(t.app.read_settings());
}

TEST(FontFamilyDialog, AFamilyPickedInTheListAndAppliedIsSaved) {
  const Spot apply = family_apply_button();
  RunningTicker t;
  ASSERT_NO_FATAL_FAILURE(choose_menu_entry(kFontFamily));
  auto dialog = wait_for_window(appearance::kFamilyDialogTitle);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->width, 500);
  EXPECT_EQ(dialog->height, 250);
  EXPECT_EQ(dialog->x, kScreenWidth / 2 - 250);
  EXPECT_EQ(dialog->y, kScreenHeight / 2 - 125);
  // Its band is the family dialog's teal.
  EXPECT_EQ(Screenshot().at(dialog->x + 10, dialog->y + 10), (Pixel{0x4e, 0xcd, 0xc4}));

  // The list has the keyboard focus: Down opens it on "Helvetica", four more
  // steps reach "Georgia", Return takes it.
  std::this_thread::sleep_for(200ms);
  press_key("Down");
  std::this_thread::sleep_for(300ms);
  for (int i = 0; i < 4; ++i) press_key("Down");
  press_key("Return");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(window_mapped(appearance::kFamilyDialogTitle)) << "Return in the open list only picks";
  click(dialog->x + apply.x, dialog->y + apply.y);
  ASSERT_TRUE(wait_until([] { return !window_mapped(appearance::kFamilyDialogTitle); }, 3s));

  EXPECT_EQ(saved(t)["font_family"], "Georgia");
}

TEST(NumberPrompt, AFontSizeResizesTheStripAndAWrongEntryIsRefusedWithAWarning) {
  RunningTicker t;
  ASSERT_NO_FATAL_FAILURE(choose_menu_entry(kFontSize));
  ASSERT_TRUE(wait_for_window("Font Size"));
  std::this_thread::sleep_for(200ms);
  type_text("72");  // replaces the selected initial value
  press_key("Return");
  ASSERT_TRUE(wait_until([] { return !window_mapped("Font Size"); }, 3s));
  ASSERT_TRUE(wait_until([] { return wait_for_window("Text Ticker")->height == 113; }, 3s));

  ASSERT_NO_FATAL_FAILURE(choose_menu_entry(kFontSize));
  auto prompt = wait_for_window("Font Size");
  ASSERT_TRUE(prompt);
  std::this_thread::sleep_for(200ms);
  // The warning is written in the Cancel button's red; its letters are smoothed.
  auto warning_red = [](Pixel p) { return p.r > 150 && p.r > p.g + 60 && p.r > p.b + 60; };
  auto red_in_prompt = [&] {
    auto w = wait_for_window("Font Size");
    return Screenshot().count(w->x, w->y, w->x + w->width, w->y + w->height, warning_red);
  };
  const int before = red_in_prompt();  // the Cancel button
  type_text("huge");
  press_key("Return");
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE(window_mapped("Font Size"));
  EXPECT_GT(red_in_prompt(), before + 150) << "the warning's text";

  press_key("Escape");
  ASSERT_TRUE(wait_until([] { return !window_mapped("Font Size"); }, 3s));
  EXPECT_EQ(wait_for_window("Text Ticker")->height, 113);
  EXPECT_EQ(saved(t)["font_size"], 72);
}

// Font sizes beyond the limit ended the program (BadAlloc from X), or broke
// the geometry and, once saved, every later start. Loaded, such a size is
// ignored with a line; typed, the prompt refuses it. The largest size allowed
// is drawn, the strip keeps answering, and it is saved.
TEST(NumberPrompt, FontSizesBeyondTheLimitAreIgnoredLoadedAndRefusedTyped) {
  RunningTicker t(R"({"font_size": 50000})");
  EXPECT_NE(t.proc->out().find("Ignoring setting font_size: font size 50000 is beyond the limit of -400 to 400"),
            std::string::npos)
      << t.proc->out();
  EXPECT_EQ(t.window.height, 60);

  for (const char* typed : {"50000", "2000000000", "-401"}) {
    SCOPED_TRACE(typed);
    ASSERT_NO_FATAL_FAILURE(choose_menu_entry(kFontSize));
    ASSERT_TRUE(wait_for_window("Font Size"));
    std::this_thread::sleep_for(200ms);
    type_text(typed);
    press_key("Return");
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(window_mapped("Font Size"));
    press_key("Escape");
    ASSERT_TRUE(wait_until([] { return !window_mapped("Font Size"); }, 3s));
    EXPECT_EQ(wait_for_window("Text Ticker")->height, 60);
  }

  ASSERT_NO_FATAL_FAILURE(choose_menu_entry(kFontSize));
  ASSERT_TRUE(wait_for_window("Font Size"));
  std::this_thread::sleep_for(200ms);
  type_text("400");
  press_key("Return");
  ASSERT_TRUE(wait_until([] { return wait_for_window("Text Ticker")->height == 540; }, 5s));
  EXPECT_EQ(saved(t)["font_size"], 400);
}

TEST(TextFile, AFileTypedIntoTheFileDialogScrollsAndIsSaved) {
  RunningTicker t;
  const auto file = t.app.path() / "headline.txt";
  write_file(file, "\xef\xbb\xbf" "Breaking news\r\n");
  ASSERT_NO_FATAL_FAILURE(choose_menu_entry(kSelectTextFile));
  ASSERT_TRUE(wait_for_window("Open"));
  std::this_thread::sleep_for(300ms);
  type_text(file.string());
  press_key("Return");
  ASSERT_TRUE(wait_until([] { return !window_mapped("Open"); }, 5s));

  auto s = saved(t);
  EXPECT_EQ(s["loaded_text_file_path"], file.string());
  EXPECT_EQ(s["text_content"], "\xef\xbb\xbf" "Breaking news");
}

}  // namespace
}  // namespace orv::test
