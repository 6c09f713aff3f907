// The strip follows changes of the screen while it runs: a new size of the
// screen (xrandr --fb) and monitors added or removed (xrandr --setmonitor,
// --delmonitor). The display here starts with room to grow to 2560x1440.
#include <gtest/gtest.h>

#include "support/display.hpp"
#include "support/process.hpp"
#include "support/ticker_fixture.hpp"

namespace orv::test {
namespace {

constexpr int kRoomWidth = 2560, kRoomHeight = 1440;

// Before any test starts the display.
struct RoomToGrow : ::testing::Environment {
  void SetUp() override { reserve_screen_size(kRoomWidth, kRoomHeight); }
};
const auto* const kRoom = ::testing::AddGlobalTestEnvironment(new RoomToGrow);

struct Size {
  int width, height;
};

class ScreenChange : public TickerTest {
 protected:
  void SetUp() override {
    TickerTest::SetUp();
    if (!room()) GTEST_SKIP() << "the display was given and may not be resized";
  }
  void TearDown() override {
    TickerTest::TearDown();
    if (!room()) return;
    for (const char* name : {"left", "right"}) run({"xrandr", "--delmonitor", name});
    resize({kScreenWidth, kScreenHeight});
  }
  static bool room() {
    const char* given = std::getenv("ORVANTA_TEST_DISPLAY");
    return !(given && *given);
  }
  static void resize(Size s) { run({"xrandr", "--fb", std::to_string(s.width) + "x" + std::to_string(s.height)}); }
  // xrandr --setmonitor NAME W/mmWxH/mmH+X+0 OUTPUT ("*NAME": the primary).
  static void set_monitor(const std::string& name, int x, int width, int height, const std::string& output) {
    const std::string geometry = std::to_string(width) + "/" + std::to_string(width / 4) + "x" +
                                 std::to_string(height) + "/" + std::to_string(height / 4) + "+" + std::to_string(x) +
                                 "+0";
    ASSERT_EQ(run({"xrandr", "--setmonitor", name, geometry, output}).status, 0) << name;
  }
  int window_width() { return tk->call({"winfo", "width", "."}).as_int(); }
  // Waits until the window stands at (x, y), `width` wide.
  bool strip_at(int x, int y, int width) {
    return pump_until([&] { return window_x() == x && window_y() == y && window_width() == width; }, 10000);
  }
  void drag_by(TextTicker& t, int dx, int dy) {
    t.start_move(100, 20);
    t.move_window(100 + dx, 20 + dy);
    t.stop_move();
    tk->update_idletasks();
  }
};

TEST_F(ScreenChange, StripTakesTheWidthOfEveryNewScreenSize) {
  TextTicker& t = make_ticker();
  ASSERT_TRUE(strip_at(0, 0, kScreenWidth));
  for (Size s : {Size{1920, 1080}, Size{2560, 1440}, Size{1280, 720}, Size{1920, 1080}}) {
    resize(s);
    ASSERT_TRUE(strip_at(0, 0, s.width)) << s.width << ": window " << window_width() << " at " << window_x();
    EXPECT_EQ(screen_width(), s.width);
    EXPECT_TRUE(pump_until([&] {
      return tk->call({"winfo", "width", t.strip().canvas}).as_int() == s.width;
    })) << "canvas "
        << s.width;
    // A new pass starts at the new right edge.
    t.set_text_direction(Direction::left);
    EXPECT_EQ(coords(t.strip().text_id())[0], s.width) << s.width;
  }
}

TEST_F(ScreenChange, VerticalTextCentresOnTheNewWidth) {
  TextTicker& t = make_ticker();
  t.set_text_direction(Direction::up);
  resize({1920, 1080});
  ASSERT_TRUE(strip_at(0, 0, 1920));
  ASSERT_TRUE(pump_until([&] { return coords(t.strip().text_id())[0] == 960; }, 10000))
      << coords(t.strip().text_id())[0];
}

TEST_F(ScreenChange, StripFollowsMonitorsAddedAndRemoved) {
  make_ticker();
  resize({1920, 1080});
  ASSERT_TRUE(strip_at(0, 0, 1920));
  set_monitor("*left", 0, 1280, 1080, "screen");
  set_monitor("right", 1280, 640, 1080, "none");
  ASSERT_TRUE(strip_at(0, 0, 1280)) << window_width();
  // Another monitor made primary: the strip moves to it.
  run({"xrandr", "--delmonitor", "right"});
  set_monitor("*right", 1280, 640, 1080, "none");
  ASSERT_TRUE(strip_at(1280, 0, 640)) << window_x() << " " << window_width();
  // Every monitor removed: the whole screen again.
  run({"xrandr", "--delmonitor", "right"});
  run({"xrandr", "--delmonitor", "left"});
  ASSERT_TRUE(strip_at(0, 0, 1920)) << window_x() << " " << window_width();
}

TEST_F(ScreenChange, DraggedStripKeepsItsPlaceWhileOnAMonitor) {
  TextTicker& t = make_ticker();
  resize({1920, 1080});
  ASSERT_TRUE(strip_at(0, 0, 1920));
  drag_by(t, 300, 700);
  ASSERT_TRUE(strip_at(300, 700, 1920));
  // Still on the smaller screen: it stays, as wide as the new screen.
  resize({1280, 720});
  ASSERT_TRUE(strip_at(300, 700, 1280)) << window_x() << "," << window_y();
  resize({2560, 1440});
  ASSERT_TRUE(strip_at(300, 700, 2560)) << window_x() << "," << window_y();

  // Dragged further down, then the screen shrinks away from under it: back
  // to the top left corner, and from then on it follows the primary again.
  drag_by(t, 0, 500);
  ASSERT_TRUE(strip_at(300, 1200, 2560));
  resize({1920, 1080});
  ASSERT_TRUE(strip_at(0, 0, 1920)) << window_x() << "," << window_y();
  set_monitor("left", 0, 1280, 1080, "screen");
  set_monitor("*right", 1280, 640, 1080, "none");
  ASSERT_TRUE(strip_at(1280, 0, 640)) << window_x() << "," << window_y();
}

TEST_F(ScreenChange, DraggedStripOnARemovedMonitorReturnsToThePrimary) {
  TextTicker& t = make_ticker();
  resize({1920, 1080});
  set_monitor("*left", 0, 1280, 1080, "screen");
  set_monitor("right", 1280, 640, 1080, "none");
  ASSERT_TRUE(strip_at(0, 0, 1280));
  // On the right monitor, wholly.
  drag_by(t, 1290, 400);
  ASSERT_TRUE(strip_at(1290, 400, 1280));
  run({"xrandr", "--delmonitor", "right"});
  ASSERT_TRUE(strip_at(0, 0, 1280)) << window_x() << "," << window_y();
}

}  // namespace
}  // namespace orv::test
