/*
 * Checks the arithmetic that lays out a ticker: the strip's height for a font size, the text's
 * centre beside a logo, where the text enters, its shadow colour, and the plan for one scroll
 * tick. The parameterised tests run one call per table row, with the expected result in the row's
 * last field. Each call gets its whole input as arguments, so the tests share no state and need no
 * order.
 */
#include "ticker/layout_rules.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace orv::layout {
namespace {

struct HeightCase {
  int font_size;
  int height;
};

class HeightRule : public ::testing::TestWithParam<HeightCase> {};

TEST_P(HeightRule, GivesTheTabledHeight) { EXPECT_EQ(ticker_height_for(GetParam().font_size), GetParam().height); }

// The rows fit three steps: 60 up to size 30, then size * 1.2 + 20, and from 51 on size * 1.3 +
// 20, rounded down. So 33 gives 59.6, hence 59, and 72 gives 113.6, hence 113. The height may drop
// as the size grows: 30 gives 60, but 31 only 57. Results too large for an int stop at INT_MAX.
INSTANTIATE_TEST_SUITE_P(Table, HeightRule,
                         ::testing::ValuesIn(std::vector<HeightCase>{
                             {24, 60},
                             {30, 60},
                             {31, 57},
                             {32, 58},
                             {33, 59},
                             {34, 60},
                             {40, 68},
                             {50, 80},
                             {51, 86},
                             {72, 113},
                             {100, 150},
                             // zero and small pixel sizes fall under the minimum
                             {-20, 60},
                             {-24, 60},
                             {0, 60},
                             // a pixel size is as tall as the same point size
                             {-40, 68},
                             {-100, 150},
                             {-200, 280},
                             {-kMaxFontSize, 540},
                             // the largest size allowed
                             {kMaxFontSize, 540},
                             // every int, without overflow
                             {2000000000, INT_MAX},
                             {INT_MAX, INT_MAX},
                             {1651910000, 2147483020},
                             {-2000000000, INT_MAX},
                             {INT_MIN, INT_MAX}}));

struct LineSpaceCase {
  int font_size, line_space, height;
};

class HeightRuleWithLineSpace : public ::testing::TestWithParam<LineSpaceCase> {};

TEST_P(HeightRuleWithLineSpace, GivesTheTallerOfTableAndLetters) {
  const LineSpaceCase& c = GetParam();
  EXPECT_EQ(ticker_height_for(c.font_size, c.line_space), c.height);
}

// With the shadow's offset of 3, a line space of 145 has a fiftieth of 2, so 145 + 2 * 3 = 151
// beats the table's 150. For 559 the fiftieth is 11, and 559 + 22 = 581 beats 540. A line space of
// INT_MAX cannot be padded within an int; its row expects the table's height.
INSTANTIATE_TEST_SUITE_P(Table, HeightRuleWithLineSpace,
                         ::testing::ValuesIn(std::vector<LineSpaceCase>{
                             // letters that fit: the table's height
                             {24, 35, 60},
                             {72, 102, 113},
                             {100, 140, 150},
                             // the line space and, on each side, the shadow's offset or a fiftieth
                             // of it, whichever is more
                             {100, 145, 151},
                             {35, 57, 63},
                             {200, 279, 289},
                             {kMaxFontSize, 559, 581},
                             {-kMaxFontSize, 559, 581},
                             // no measure: the table
                             {kMaxFontSize, 0, 540},
                             {kMaxFontSize, -5, 540},
                             // no overflow
                             {kMaxFontSize, INT_MAX, 540},
                             {INT_MAX, INT_MAX / 2, INT_MAX}}));

TEST(FontSizeLimit, AllowsEverySizeUpToAStripHalfAsTallAsAFullHdScreen) {
  for (int size : {1, 24, 100, kMaxFontSize, -1, -kMaxFontSize, 0}) EXPECT_TRUE(font_size_allowed(size)) << size;
  // INT_MIN has no positive counterpart in an int, so a check that negated the size or took its
  // absolute value would overflow here.
  for (int size : {kMaxFontSize + 1, -kMaxFontSize - 1, 25000, 50000, -50000, 2000000000, INT_MAX, INT_MIN})
    EXPECT_FALSE(font_size_allowed(size)) << size;
  EXPECT_EQ(kMaxFontSize, 400);
}

// The expected centre is the middle of the area right of the logo. When the logo leaves no such
// area, it is the middle of the whole screen instead.
struct CenterCase {
  int screen, logo_x, logo_width, center;
};

class CenterRule : public ::testing::TestWithParam<CenterCase> {};

TEST_P(CenterRule, CentresRightOfTheLogo) {
  const auto& c = GetParam();
  EXPECT_EQ(text_center_x(c.screen, c.logo_x, c.logo_width), c.center);
}

INSTANTIATE_TEST_SUITE_P(Cases, CenterRule,
                         ::testing::ValuesIn(std::vector<CenterCase>{
                             {1920, 0, 0, 960},     // no logo: the whole width
                             {1001, 0, 0, 500},     // halves round down
                             {1000, 5, 140, 572},   // a 100-px logo: area ends at 145, 145 + 855/2
                             {1000, 5, 995, 500},   // logo area as wide as the screen
                             {1000, 5, 2000, 500},  // wider than the screen
                             {1000, 5, 0, 500},     // width 0 means no logo, whatever logo_x says
                         }));

// The strip is 1280 by 61 and the text's centre is x 700. Horizontal text is held by its left
// edge, halfway down: 61 / 2 = 30. The name "sideways" is no direction and gets the same point as
// "right".
TEST(AnchorPoint, StandsWhereEachDirectionStarts) {
  struct Case {
    const char* direction;
    const char* anchor;
    Point point;
  };
  for (const Case& c : {Case{"left", "w", {1280, 30}}, Case{"right", "w", {0, 30}}, Case{"up", "center", {700, 61}},
                        Case{"down", "center", {700, 0}}, Case{"sideways", "w", {0, 30}}}) {
    AnchorPoint a = anchor_point(value_named<Direction>(c.direction), 1280, 61, 700);
    EXPECT_EQ(a.anchor, c.anchor) << c.direction;
    EXPECT_EQ(a.text, c.point) << c.direction;
  }
}

TEST(ShadowColor, IsGreyOnlyOnBlack) {
  for (const char* black : {"black", "BLACK", "Black", "#000", "#000000", "#000000"})
    EXPECT_EQ(shadow_color(black), "#333333") << black;
  for (const char* other : {"#000001", "white", "#0000", "navy", "", "black "})
    EXPECT_EQ(shadow_color(other), "#000000") << other;
}

// The tick's wrap tests are strict: a box that touches an edge has not left.
TEST(ScrollTick, LeftWrapsOnlyOnceTheTextHasLeft) {
  // The box is left, top, right, bottom. A right edge at 0 gets only the step; at -1 the text goes
  // back to x 1280, with its shadow 3 pixels further right and down.
  TickPlan touching = plan_scroll_tick(Direction::left, {-300, 10, 0, 50}, 1280, 60, 0, 30);
  EXPECT_FALSE(touching.text_to);
  EXPECT_EQ(touching.dx, -1);
  TickPlan gone = plan_scroll_tick(Direction::left, {-300, 10, -1, 50}, 1280, 60, 0, 30);
  ASSERT_TRUE(gone.text_to);
  EXPECT_EQ(*gone.text_to, (Point{1280, 30}));
  EXPECT_EQ(*gone.shadow_to, (Point{1283, 33}));
  EXPECT_EQ(gone.dx, -1);  // and the step in the same tick
}

// The wrap puts the text's left edge at x 0, so the text does not slide in from outside. A left
// edge at 1280 equals the width and stays; 1281 wraps.
TEST(ScrollTick, RightComesBackWholeAtTheLeftEdge) {
  EXPECT_FALSE(plan_scroll_tick(Direction::right, {1280, 10, 1500, 50}, 1280, 60, 0, 30).text_to);
  TickPlan gone = plan_scroll_tick(Direction::right, {1281, 10, 1500, 50}, 1280, 60, 0, 30);
  EXPECT_EQ(*gone.text_to, (Point{0, 30}));
  EXPECT_EQ(*gone.shadow_to, (Point{3, 33}));
  EXPECT_EQ(gone.dx, 1);
}

// Unlike the horizontal directions, up and down give absolute places even without a wrap: x is the
// centre, 640, and y is the last argument moved by one, 10 to 9 or 50 to 51. A wrap replaces that
// move with y 60 or 0.
TEST(ScrollTick, VerticalDirectionsPlaceFromTheCentreWithoutAStepOnWrap) {
  TickPlan up = plan_scroll_tick(Direction::up, {600, -20, 800, 0}, 1280, 60, 640, 10);
  EXPECT_EQ(*up.text_to, (Point{640, 9}));
  EXPECT_EQ(*up.shadow_to, (Point{643, 12}));
  TickPlan up_wrap = plan_scroll_tick(Direction::up, {600, -40, 800, -1}, 1280, 60, 640, -20);
  EXPECT_EQ(*up_wrap.text_to, (Point{640, 60}));
  EXPECT_EQ(*up_wrap.shadow_to, (Point{643, 63}));
  EXPECT_EQ(up_wrap.dx + up_wrap.dy, 0);

  TickPlan down = plan_scroll_tick(Direction::down, {600, 40, 800, 60}, 1280, 60, 640, 50);
  EXPECT_EQ(*down.text_to, (Point{640, 51}));
  EXPECT_EQ(*down.shadow_to, (Point{643, 54}));
  TickPlan down_wrap = plan_scroll_tick(Direction::down, {600, 61, 800, 90}, 1280, 60, 640, 75);
  EXPECT_EQ(*down_wrap.text_to, (Point{640, 0}));
  EXPECT_EQ(*down_wrap.shadow_to, (Point{643, 3}));
}

TEST(ScrollTick, UnknownDirectionMovesNothing) {
  TickPlan p = plan_scroll_tick(std::nullopt, {0, 0, 10, 10}, 1280, 60, 640, 30);
  EXPECT_FALSE(p.text_to);
  EXPECT_FALSE(p.shadow_to);
  EXPECT_EQ(p.dx, 0);
  EXPECT_EQ(p.dy, 0);
}

}  // namespace
}  // namespace orv::layout
