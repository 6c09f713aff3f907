// The logo in the built program: a saved logo on the screen, a saved logo
// that is gone, and the logo animation cascade with the real number prompt.
#include <gtest/gtest.h>

#include "settings/settings_codec.hpp"
#include "support/e2e.hpp"
#include "support/pictures.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

TEST(Logo, ASavedLogoStandsAtTheLeftEndOnABoxOfTheBackground) {
  TempDir pictures;
  // Text standing still from x 1 under where the box is: the box must hide it.
  RunningTicker t("{\"logo_path\": " + settings::quote(halves_picture(pictures, "logo.png", 200, 100)) +
                  R"(, "bg_color": "#203040", "text_direction": "right", "scroll_speed": 1000000,
                      "text_content": "WWWWWWWWWWWWWWWW", "font_size": 30})");
  const Pixel red{255, 0, 0}, blue{0, 0, 255}, bg{0x20, 0x30, 0x40};
  auto is = [](Pixel want) { return [want](Pixel p) { return p == want; }; };
  // Wait for the logo to be drawn: its blue half shows.
  ASSERT_TRUE(wait_until([&] { return Screenshot().count(70, 4, 120, 56, is(blue)) > 0; }, 5s));
  Screenshot shot;
  // 120 x 60 from x 5: red, then blue, the whole height of the strip.
  EXPECT_EQ(shot.count(10, 4, 60, 56, is(red)), 50 * 52);
  EXPECT_EQ(shot.count(70, 4, 120, 56, is(blue)), 50 * 52);
  // The box reaches 20 pixels past the logo; the text shows only beyond it.
  EXPECT_EQ(shot.count(128, 4, 143, 56, is(bg)), 15 * 52);
  auto white = [](Pixel p) { return p.r > 240 && p.g > 240 && p.b > 240; };
  EXPECT_GT(shot.count(150, 0, 500, 60, white), 200);
  EXPECT_EQ(t.proc->out().find("Error"), std::string::npos) << t.proc->out();
}

TEST(Logo, ASavedLogoThatIsGoneIsReportedAndTheTextScrolls) {
  RunningTicker t(R"({"logo_path": "/nonexistent/orvanta-logo.png", "text_content": "WWWWWWWW"})");
  // The saved logo is decoded after the strip is shown: its failure comes
  // after the start-up's line.
  const std::string failure =
      "Error loading logo image: cannot open '/nonexistent/orvanta-logo.png': No such file or directory\n";
  ASSERT_TRUE(wait_until([&] { return t.proc->out().find(failure) != std::string::npos; }, 5000ms)) << t.proc->out();
  const size_t started = t.proc->out().find("TextTicker application initialized\n");
  EXPECT_NE(started, std::string::npos) << t.proc->out();
  EXPECT_LT(started, t.proc->out().find(failure)) << t.proc->out();
  auto white = [](Pixel p) { return p.r > 240 && p.g > 240 && p.b > 240; };
  auto leftmost_white = [&] {
    Screenshot shot;
    for (int x = 0; x < shot.width(); ++x)
      for (int y = 0; y < 60; ++y)
        if (white(shot.at(x, y))) return x;
    return shot.width();
  };
  ASSERT_TRUE(wait_until([&] { return leftmost_white() < kScreenWidth - 20; }, 5000ms));
  const int first = leftmost_white();
  ASSERT_TRUE(wait_until([&] { return leftmost_white() < first - 20; }, 5000ms));
  // No logo and no box at the left end: the strip is black there.
  Screenshot shot;
  EXPECT_EQ(shot.count(2, 2, 150, 58, [](Pixel p) { return p == Pixel{0, 0, 0}; }), 148 * 56);
}

TEST(Logo, TheAnimationCascadeAndTheIntervalPromptAreSaved) {
  TempDir pictures;
  RunningTicker t("{\"logo_path\": " + settings::quote(halves_picture(pictures, "logo.png", 200, 100)) + "}");
  const auto& main = menu_layout(".menu");
  ASSERT_TRUE(main.enabled[1]);   // "🖼️  Load Logo"
  ASSERT_TRUE(main.enabled[12]);  // "🎬 Logo Animation"
  auto choose = [](int entry) { choose_from_cascade(12, ".menu.logo", entry); };

  choose(6);  // "⏱️  Set Animation Interval"
  ASSERT_TRUE(wait_for_window("Animation Interval"));
  ASSERT_TRUE(wait_for_focus("Animation Interval"));  // the prompt takes the focus once it is up
  const int cancel_red = warning_red_in("Animation Interval");
  type_text("4.9");  // replaces the selected 30.0, and is refused
  press_key("Return");
  ASSERT_TRUE(wait_until([&] { return warning_red_in("Animation Interval") > cancel_red + 150; }, 3s)) << "no warning";
  ASSERT_EQ(find_windows("Animation Interval").size(), 1u);
  for (int i = 0; i < 3; ++i) press_key("BackSpace");
  type_text("12.3456");
  press_key("Return");
  ASSERT_TRUE(wait_until([] { return find_windows("Animation Interval").empty(); }, 3000ms));

  choose(2);  // "🔄 Rotation"
  choose(0);  // "✨ Enable Animations": off
  t.escape();
  ASSERT_EQ(t.wait_exit(), 0);
  const std::string saved = t.app.read_settings();
  EXPECT_NE(saved.find(R"("logo_animation_interval": 12345)"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("logo_animation_mode": "rotation")"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("logo_animation_enabled": false)"), std::string::npos) << saved;
}

}  // namespace
}  // namespace orv::test
