// The strip's window handling and menu, driven with the mouse and keyboard.
#include <gtest/gtest.h>

#include <thread>

#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

// The pixel colour of the menu's background.
bool menu_bg(Pixel p) { return p == Pixel{0x0a, 0x0a, 0x0a}; }

TEST(Menu, ARightClickPostsTheDarkMenuThatAnEntryOrEscapeCloses) {
  RunningTicker t;
  const auto& layout = menu_layout(".menu");
  // The strip is at the top edge: one strip height above the pointer would be
  // off the screen, so the menu opens at the pointer.
  click(500, 40, 3);
  std::this_thread::sleep_for(300ms);
  Screenshot shot;
  EXPECT_GT(shot.count(505, 45, 500 + layout.width - 5, 300, menu_bg), 1000);
  EXPECT_FALSE(menu_bg(shot.at(495, 100)));
  press_key("Escape");
  std::this_thread::sleep_for(200ms);
  Screenshot after;
  EXPECT_EQ(after.count(505, 65, 500 + layout.width - 5, 300, menu_bg), 0);
  // Escape went to the menu, not to the strip: the ticker still runs.
  EXPECT_TRUE(t.proc->running());

  // Dragged lower, the menu opens one strip height above the pointer.
  drag(600, 30, 600, 330);
  std::this_thread::sleep_for(300ms);
  auto w = find_windows("Text Ticker");
  ASSERT_EQ(w.size(), 1u);
  ASSERT_EQ(w[0].y, 300);
  click(700, 350, 3);
  std::this_thread::sleep_for(300ms);
  Screenshot lower;
  EXPECT_GT(lower.count(705, 295, 700 + layout.width - 5, 300, menu_bg), 100);
  press_key("Escape");
}

TEST(Menu, EveryEnabledCascadeOpensAndADisabledEntryDoesNothing) {
  RunningTicker t;
  const auto& main = menu_layout(".menu");
  for (int entry : {10, 11, 17}) {
    click(200, 30, 3);
    std::this_thread::sleep_for(200ms);
    int y = 30 + main.center_y[entry];
    xdo({"mousemove", "240", std::to_string(y)});
    std::this_thread::sleep_for(400ms);
    Screenshot shot;
    int right = 200 + main.width;
    bool opened = shot.count(right + 5, y - 5, right + 60, y + 5, menu_bg) > 100;
    EXPECT_EQ(opened, main.enabled[entry]) << "entry " << entry;
    press_key("Escape");  // unposts the menu and any cascade
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(t.proc->running()) << "after cascade " << entry;
  }
  // A greyed-out entry, while features are still missing, does nothing.
  for (size_t i = 0; i < main.enabled.size(); ++i) {
    if (main.enabled[i] || main.center_y[i] < 0) continue;
    click(200, 30, 3);
    std::this_thread::sleep_for(200ms);
    click(240, 30 + main.center_y[i]);
    std::this_thread::sleep_for(400ms);
    // No dialog of any kind came up.
    int mapped = 0;
    for (const auto& w : find_windows_mapped()) mapped += w.name != "Text Ticker";
    EXPECT_EQ(mapped, 0) << "entry " << i;
    click(900, 600);  // unposts the menu if it is still up
    std::this_thread::sleep_for(150ms);
    break;
  }
  EXPECT_TRUE(t.proc->running());
}

TEST(About, OpensTwiceAndClosesWithItsButtonAndWithEscape) {
  RunningTicker t;
  const auto& main = menu_layout(".menu");
  for (int i = 0; i < 2; ++i) {
    click(200, 30, 3);
    std::this_thread::sleep_for(200ms);
    click(240, 30 + main.center_y[19]);
    std::this_thread::sleep_for(300ms);
  }
  auto abouts = find_windows("ℹ️  About - Orvanta");
  ASSERT_EQ(abouts.size(), 2u);
  for (const auto& a : abouts) {
    // Grown from 550 x 350 to hold all of its text, and centred.
    EXPECT_GE(a.width, 550);
    EXPECT_GT(a.height, 350);
    EXPECT_EQ(a.x, kScreenWidth / 2 - a.width / 2);
    EXPECT_EQ(a.y, kScreenHeight / 2 - a.height / 2);
  }
  // Both stand at the same place: the one on top is the second. Its band is green.
  Screenshot shot;
  EXPECT_EQ(shot.at(abouts[0].x + 10, abouts[0].y + 5), (Pixel{0x10, 0xb9, 0x81}));
  // "✓ CLOSE" sits centred near the bottom of the window.
  click(abouts[0].x + abouts[0].width / 2, abouts[0].y + abouts[0].height - 40);
  std::this_thread::sleep_for(300ms);
  auto left = find_windows("ℹ️  About - Orvanta");
  int mapped = 0;
  for (auto& w : left) mapped += w.mapped;
  EXPECT_EQ(mapped, 1);
  click(abouts[0].x + 100, abouts[0].y + 150);
  std::this_thread::sleep_for(100ms);
  press_key("Escape");
  ASSERT_TRUE(wait_until([] { return find_windows("ℹ️  About - Orvanta").empty(); }, 3s));
  EXPECT_TRUE(t.proc->running());
}

TEST(Strip, DragsByThePointerDeltaEvenOffTheScreen) {
  RunningTicker t;
  drag(400, 30, 250, 230);
  std::this_thread::sleep_for(200ms);
  auto w = wait_for_window("Text Ticker");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->x, -150);
  EXPECT_EQ(w->y, 200);
}

TEST(Strip, ADoubleClickSwitchesToOneAndAHalfTimesItsHeight) {
  RunningTicker t;
  drag(400, 30, 300, 130);  // away from the corner; a double click returns to x 0
  double_click(500, 130);
  ASSERT_TRUE(wait_until([] { return wait_for_window("Text Ticker")->height == 90; }, 3s));
  auto w = wait_for_window("Text Ticker");
  EXPECT_EQ(w->x, 0);
  EXPECT_EQ(w->y, 100);
  std::this_thread::sleep_for(800ms);  // not a triple click
  double_click(500, 130);
  ASSERT_TRUE(wait_until([] { return wait_for_window("Text Ticker")->height == 60; }, 3s));
}

TEST(Strip, StaysAboveAForeignWindowThatCoversIt) {
  RunningTicker t;
  Process other({"xmessage", "-geometry", "600x200+100+0", "-bg", "red", "covering window"});
  ASSERT_TRUE(wait_for_window("xmessage"));
  // The strip comes back on top: its black shows where the red window overlaps it.
  ASSERT_TRUE(wait_until(
      [] {
        Screenshot s;
        return s.at(650, 10) == Pixel{0, 0, 0} && s.at(650, 100) == Pixel{255, 0, 0};
      },
      3s));
}

}  // namespace
}  // namespace orv::test
