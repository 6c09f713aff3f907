// The strip's window handling and menu, driven with the mouse and keyboard.
#include <gtest/gtest.h>

#include <utility>

#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

// The strip's place once X reports it at (x, y).
bool strip_at(int x, int y) {
  auto w = find_windows("Text Ticker");
  return w.size() == 1 && w[0].x == x && w[0].y == y;
}

// How many About windows are mapped.
int abouts_mapped() {
  int mapped = 0;
  for (const auto& w : find_windows("ℹ️  About - Orvanta")) mapped += w.mapped;
  return mapped;
}

TEST(Menu, ARightClickPostsTheDarkMenuThatAnEntryOrEscapeCloses) {
  RunningTicker t;
  const auto& layout = menu_layout(".menu");
  // The strip is at the top edge: one strip height above the pointer would be
  // off the screen, so the menu opens at the pointer.
  click(500, 40, 3);
  ASSERT_TRUE(wait_for_menu());
  Screenshot shot;
  EXPECT_GT(shot.count(505, 45, 500 + layout.width - 5, 300, menu_bg), 1000);
  EXPECT_FALSE(menu_bg(shot.at(495, 100)));
  press_key("Escape");
  ASSERT_TRUE(wait_for_menu_closed());
  Screenshot after;
  EXPECT_EQ(after.count(505, 65, 500 + layout.width - 5, 300, menu_bg), 0);
  // Escape went to the menu, not to the strip: the ticker still runs.
  EXPECT_TRUE(t.proc->running());

  // Dragged lower, the menu opens one strip height above the pointer.
  drag(600, 30, 600, 330);
  wait_until([] { return strip_at(0, 300); }, 3s);
  auto w = find_windows("Text Ticker");
  ASSERT_EQ(w.size(), 1u);
  ASSERT_EQ(w[0].y, 300);
  click(700, 350, 3);
  ASSERT_TRUE(wait_for_menu());
  Screenshot lower;
  EXPECT_GT(lower.count(705, 295, 700 + layout.width - 5, 300, menu_bg), 100);
  press_key("Escape");
}

TEST(Menu, EveryEnabledCascadeOpensAndADisabledEntryDoesNothing) {
  RunningTicker t;
  const auto& main = menu_layout(".menu");
  const std::pair<int, const char*> cascades[] = {{2, "queue"}, {11, "direction"}, {12, "logo"}, {18, "led"}};
  for (const auto& [entry, cascade] : cascades) {
    click(200, 30, 3);
    ASSERT_TRUE(wait_for_menu());
    int y = 30 + main.center_y[entry];
    xdo({"mousemove", "240", std::to_string(y)});
    if (main.enabled[entry])
      wait_for_menu(cascade);
    else
      let_time_pass(400ms);  // a disabled cascade does not open in that time
    Screenshot shot;
    int right = 200 + main.width;
    bool opened = shot.count(right + 5, y - 5, right + 60, y + 5, menu_bg) > 100;
    EXPECT_EQ(opened, main.enabled[entry]) << "entry " << entry;
    press_key("Escape");  // unposts the menu and any cascade
    ASSERT_TRUE(wait_for_menu_closed());
    ASSERT_TRUE(t.proc->running()) << "after cascade " << entry;
  }
  // A greyed-out entry, while features are still missing, does nothing.
  for (size_t i = 0; i < main.enabled.size(); ++i) {
    if (main.enabled[i] || main.center_y[i] < 0) continue;
    click(200, 30, 3);
    ASSERT_TRUE(wait_for_menu());
    click(240, 30 + main.center_y[i]);
    let_time_pass(400ms);  // time for a dialog that must not come
    // No dialog of any kind came up.
    int mapped = 0;
    for (const auto& w : find_windows_mapped()) mapped += w.name != "Text Ticker";
    EXPECT_EQ(mapped, 0) << "entry " << i;
    click(900, 600);  // unposts the menu if it is still up
    EXPECT_TRUE(wait_for_menu_closed());
    break;
  }
  EXPECT_TRUE(t.proc->running());
}

TEST(About, OpensTwiceAndClosesWithItsButtonAndWithEscape) {
  RunningTicker t;
  const auto& main = menu_layout(".menu");
  for (int i = 0; i < 2; ++i) {
    click(200, 30, 3);
    ASSERT_TRUE(wait_for_menu());
    click(240, 30 + main.center_y[20]);
    ASSERT_TRUE(wait_until([&] { return abouts_mapped() == i + 1; }, 3s));
    ASSERT_TRUE(wait_for_menu_closed());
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
  wait_until([] { return abouts_mapped() < 2; }, 3s);
  EXPECT_EQ(abouts_mapped(), 1);
  click(abouts[0].x + 100, abouts[0].y + 150);
  ASSERT_TRUE(wait_for_focus("ℹ️  About - Orvanta"));
  press_key("Escape");
  ASSERT_TRUE(wait_until([] { return find_windows("ℹ️  About - Orvanta").empty(); }, 3s));
  EXPECT_TRUE(t.proc->running());
}

TEST(Strip, DragsByThePointerDeltaEvenOffTheScreen) {
  RunningTicker t;
  drag(400, 30, 250, 230);
  wait_until([] { return strip_at(-150, 200); }, 3s);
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
  let_time_pass(800ms);  // so that the next two clicks are not read as a triple click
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
