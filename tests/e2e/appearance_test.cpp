// The appearance dialogs and the text file source of the built program,
// driven with the mouse and keyboard.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "dialogs/appearance.hpp"
#include "support/e2e.hpp"
#include "support/wait.hpp"
#include "ticker/text_ticker.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

// Entries of the context menu, by index.
constexpr int kSelectTextFile = 0;
constexpr int kFontFamily = 4;
constexpr int kFontSize = 5;

// Right-clicks the strip, waits for the dark menu to show, clicks an entry.
void choose_menu_entry(int entry) {
  const auto& main = menu_layout(".menu");
  click(200, 30, 3);
  ASSERT_TRUE(wait_for_menu("menu", 5s)) << "the menu did not open";
  click(240, 30 + main.center_y[entry]);
}

// Types into the number prompt titled `title` once it holds the keyboard
// focus, and presses Return.
void answer_prompt(const std::string& title, const std::string& typed) {
  ASSERT_TRUE(wait_for_focus(title)) << "the prompt did not take the keyboard focus";
  type_text(typed);  // replaces the selected initial value
  press_key("Return");
}

// Types an answer that the prompt refuses, and waits for its warning to show.
void answer_prompt_wrongly(const std::string& title, const std::string& typed) {
  ASSERT_TRUE(wait_for_focus(title)) << "the prompt did not take the keyboard focus";
  const int before = warning_red_in(title);  // the Cancel button
  type_text(typed);
  press_key("Return");
  EXPECT_TRUE(wait_until([&] { return warning_red_in(title) > before + 150; }, 3s)) << "the warning's text";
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
  ASSERT_TRUE(wait_for_focus(appearance::kFamilyDialogTitle));
  press_key("Down");
  ASSERT_TRUE(wait_for_window("popdown", 3000)) << "the list did not open";
  for (int i = 0; i < 4; ++i) press_key("Down");
  press_key("Return");
  ASSERT_TRUE(wait_until([] { return !window_mapped("popdown"); }, 3s)) << "the list did not close";
  ASSERT_TRUE(window_mapped(appearance::kFamilyDialogTitle)) << "Return in the open list only picks";
  click(dialog->x + apply.x, dialog->y + apply.y);
  ASSERT_TRUE(wait_until([] { return !window_mapped(appearance::kFamilyDialogTitle); }, 3s));

  EXPECT_EQ(saved(t)["font_family"], "Georgia");
}

TEST(NumberPrompt, AFontSizeResizesTheStripAndAWrongEntryIsRefusedWithAWarning) {
  RunningTicker t;
  ASSERT_NO_FATAL_FAILURE(choose_menu_entry(kFontSize));
  ASSERT_TRUE(wait_for_window("Font Size"));
  ASSERT_NO_FATAL_FAILURE(answer_prompt("Font Size", "72"));
  ASSERT_TRUE(wait_until([] { return !window_mapped("Font Size"); }, 3s));
  ASSERT_TRUE(wait_until([] { return wait_for_window("Text Ticker")->height == 113; }, 3s));

  ASSERT_NO_FATAL_FAILURE(choose_menu_entry(kFontSize));
  ASSERT_TRUE(wait_for_window("Font Size"));
  // The warning is written in the Cancel button's red.
  ASSERT_NO_FATAL_FAILURE(answer_prompt_wrongly("Font Size", "huge"));
  EXPECT_TRUE(window_mapped("Font Size"));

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
    ASSERT_NO_FATAL_FAILURE(answer_prompt_wrongly("Font Size", typed));
    EXPECT_TRUE(window_mapped("Font Size"));
    press_key("Escape");
    ASSERT_TRUE(wait_until([] { return !window_mapped("Font Size"); }, 3s));
    EXPECT_EQ(wait_for_window("Text Ticker")->height, 60);
  }

  ASSERT_NO_FATAL_FAILURE(choose_menu_entry(kFontSize));
  ASSERT_TRUE(wait_for_window("Font Size"));
  ASSERT_NO_FATAL_FAILURE(answer_prompt("Font Size", "400"));
  // The tabled 540, or more where the font's letters need it.
  ASSERT_TRUE(wait_until([] { return wait_for_window("Text Ticker")->height >= 540; }, 5s));
  EXPECT_EQ(saved(t)["font_size"], 400);
}

TEST(TextFile, AFileTypedIntoTheFileDialogScrollsAndIsSaved) {
  RunningTicker t;
  const auto file = t.app.path() / "headline.txt";
  write_file(file,
             "\xef\xbb\xbf"
             "Breaking news\r\n");
  ASSERT_NO_FATAL_FAILURE(choose_menu_entry(kSelectTextFile));
  ASSERT_TRUE(wait_for_window("Open"));
  ASSERT_TRUE(wait_for_focus("Open")) << "the file dialog did not take the keyboard focus";
  type_text(file.string());
  press_key("Return");
  ASSERT_TRUE(wait_until([] { return !window_mapped("Open"); }, 5s));

  auto s = saved(t);
  EXPECT_EQ(s["loaded_text_file_path"], file.string());
  EXPECT_EQ(s["text_content"],
            "\xef\xbb\xbf"
            "Breaking news");
}

}  // namespace
}  // namespace orv::test
