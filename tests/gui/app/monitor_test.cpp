// With several monitors (XRandR 1.5 monitors on one X screen) the strip spans
// the primary monitor, not the whole screen, and dialogs are centred on it.
#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/ticker_fixture.hpp"

namespace orv::test {
namespace {

struct Monitor {
  const char* name;  // "*name" marks the primary
  int x, width;      // full height of the screen
  const char* output;
};

struct Layout {
  const char* label;
  std::vector<Monitor> monitors;
  int expect_x, expect_width;  // the monitor the strip takes
};

class Monitors : public TickerTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void TearDown() override {
    TickerTest::TearDown();
    for (const auto& m : GetParam().monitors) {
      std::string name = m.name[0] == '*' ? m.name + 1 : m.name;
      run({"xrandr", "--delmonitor", name});
    }
  }
  // xrandr --setmonitor NAME W/mmWxH/mmH+X+0 OUTPUT for each monitor.
  void make_monitors() {
    for (const auto& m : GetParam().monitors) {
      std::string geometry = std::to_string(m.width) + "/" + std::to_string(m.width / 4) + "x" +
                             std::to_string(kScreenHeight) + "/" + std::to_string(kScreenHeight / 4) + "+" +
                             std::to_string(m.x) + "+0";
      ASSERT_EQ(run({"xrandr", "--setmonitor", m.name, geometry, m.output}).status, 0) << m.name;
    }
  }
};

TEST_P(Monitors, StripSpansThePrimaryMonitorAndDialogsCentreOnIt) {
  const Layout& layout = GetParam();
  make_monitors();
  TextTicker& t = make_ticker();
  ASSERT_TRUE(pump_until([&] { return tk->call({"winfo", "ismapped", t.strip().root}).as_bool(); }));
  EXPECT_EQ(window_x(), layout.expect_x);
  EXPECT_EQ(window_y(), 0);
  EXPECT_EQ(tk->call({"winfo", "width", t.strip().root}).as_int(), layout.expect_width);
  EXPECT_EQ(screen_width(), layout.expect_width);

  // A pass of the text starts at the monitor's right edge (the strip's).
  t.set_text_direction(Direction::left);
  EXPECT_EQ(coords(t.strip().text_id())[0], layout.expect_width);

  // About (550 pixels wide, as high as its text needs) in the middle of the
  // monitor.
  const std::string about = open_toplevel("ℹ️  About - Orvanta", [&] { t.show_about(); });
  ASSERT_FALSE(about.empty());
  tk->update_idletasks();
  const int width = tk->call({"winfo", "width", about}).as_int();
  const int height = tk->call({"winfo", "height", about}).as_int();
  EXPECT_EQ(tk->call({"winfo", "x", about}).as_int(), layout.expect_x + layout.expect_width / 2 - width / 2);
  EXPECT_EQ(tk->call({"winfo", "y", about}).as_int(), kScreenHeight / 2 - height / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Monitors,
    ::testing::Values(Layout{"PrimaryLeft", {{"*left", 0, 800, "screen"}, {"right", 800, 480, "none"}}, 0, 800},
                      Layout{"PrimaryRight", {{"left", 0, 800, "screen"}, {"*right", 800, 480, "none"}}, 800, 480},
                      Layout{
                          "NoneMarkedTakesTheFirst", {{"left", 0, 800, "screen"}, {"right", 800, 480, "none"}}, 0, 800},
                      Layout{"OneMonitorIsTheScreen", {}, 0, kScreenWidth}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orv::test
