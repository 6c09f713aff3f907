// The strip is tall enough for its font: at every allowed size the text's and
// the shadow's capitals and descenders stand inside the strip, read back from
// the screen.
#include <gtest/gtest.h>

#include "support/ticker_fixture.hpp"
#include "ticker/layout_rules.hpp"

namespace orv::test {
namespace {

class FontHeight : public TickerTest, public ::testing::WithParamInterface<int> {};

TEST_P(FontHeight, CapitalsAndDescendersStandInsideTheStrip) {
  const int size = GetParam();
  // Still text from the left edge: capitals, descenders and the letters that
  // reach furthest both ways in most fonts.
  TextTicker& t = make_ticker(R"({"scroll_speed": 100000000, "text_direction": "right", "text_color": "#ffffff",
      "bg_color": "#203040", "canvas_border_enabled": false, "text_content": "HWQgjpy", "font_size": )" +
                              std::to_string(size) + "}");
  const int h = t.strip().height();
  ASSERT_TRUE(pump_until([&] { return window_height() == h; }));
  EXPECT_GE(h, layout::ticker_height_for(size)) << "never below the tabled height";
  tk->update();
  Screenshot shot;
  const Pixel bg{0x20, 0x30, 0x40};
  auto ink = [&](Pixel p) { return !near(p, bg, 24); };
  const int right = std::min(shot.width(), t.strip().width());
  int top = -1, bottom = -1;
  for (int y = 0; y < h; ++y) {
    if (shot.count(0, y, right, y + 1, ink) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  ASSERT_GE(top, 0) << "no text on the strip at " << size;
  // Nothing reaches an edge: a cut letter would show on the edge's row.
  EXPECT_GT(top, 0) << size << ": the letters' tops are cut, strip " << h;
  EXPECT_LT(bottom, h - 1) << size << ": the descenders are cut, strip " << h;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FontHeight,
                         ::testing::Values(24, 72, 100, 200, 300, layout::kMaxFontSize, -layout::kMaxFontSize, -120),
                         [](const auto& info) {
                           return (info.param < 0 ? "Pixels" : "Points") + std::to_string(std::abs(info.param));
                         });

}  // namespace
}  // namespace orv::test
