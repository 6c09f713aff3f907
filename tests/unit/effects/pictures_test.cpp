// The overlay painting, the gradient stripes, colour enhancement and the
// table-and-hex part of colour parsing.
#include "effects/pictures.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orv::effects {
namespace {

using images::Rgb8;
using images::Rgba;

// The channels are ints so that a failed comparison prints numbers; uint8_t would be streamed as
// characters.
struct Pixel {
  int r, g, b, a;
  // In C++20 this also provides !=, which the check at a stripe's edge uses.
  bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", alpha " << p.a << ")";
}

// Reads four bytes in a row as red, green, blue and alpha. The position must lie inside the
// picture, as nothing is checked here.
Pixel pixel(const Rgba& img, int x, int y) {
  const uint8_t* p = img.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Every pixel of the picture, compared with `expected(x, y)`; stops at the first difference.
template <class F>
void expect_every_pixel(const Rgba& img, F expected) {
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // A fatal check leaves just this helper, so the calling test goes on after a mismatch. It is
      // also why the helper returns void.
      ASSERT_EQ(pixel(img, x, y), expected(x, y)) << "at (" << x << ", " << y << ")";
    }
  }
}

const Rgb8 kBlend1{0x1a, 0x1a, 0x2e};  // the default blend colours
const Rgb8 kBlend2{0x2d, 0x2d, 0x44};

// ---- flat modes -----------------------------------------------------------

struct FlatCase {
  // Kept as text and converted in the test, so that names outside the known modes can be tried as
  // well.
  std::string mode;
  Pixel expected;
};

class FlatOverlay : public testing::TestWithParam<FlatCase> {};

TEST_P(FlatOverlay, PaintsTheWholePictureInOneColour) {
  // Width and height differ, so a mix-up of the two would show.
  const Rgba img = colour_blend_overlay(37, 9, value_named<BlendMode>(GetParam().mode), kBlend1, kBlend2);
  ASSERT_EQ(img.width, 37);
  ASSERT_EQ(img.height, 9);
  // Four bytes a pixel with no padding between rows: 37 * 9 * 4 = 1332.
  ASSERT_EQ(img.pixels.size(), 37u * 9 * 4);
  expect_every_pixel(img, [&](int, int) { return GetParam().expected; });
}

// Overlay averages the two colours, (26 + 45) / 2 = 35.5 giving 35 and (46 + 68) / 2 giving 57.
// Multiply and soft_light take the first colour and screen the second, each at its own alpha. Mode
// names must match exactly: a capital letter or a trailing space makes them unknown, and the
// picture stays fully transparent.
INSTANTIATE_TEST_SUITE_P(Modes, FlatOverlay,
                         testing::ValuesIn(std::vector<FlatCase>{
                             {"overlay", {35, 35, 57, 100}},  // means of #1a1a2e and #2d2d44, rounded down
                             {"multiply", {0x1a, 0x1a, 0x2e, 80}},
                             {"screen", {0x2d, 0x2d, 0x44, 70}},
                             {"soft_light", {0x1a, 0x1a, 0x2e, 60}},
                             // Unknown modes, from a hand-edited settings file: nothing is painted.
                             {"", {0, 0, 0, 0}},
                             {"darken", {0, 0, 0, 0}},
                             {"Overlay", {0, 0, 0, 0}},
                             {"overlay ", {0, 0, 0, 0}},
                         }),
                         [](const testing::TestParamInfo<FlatCase>& info) {
                           // Numbered, because the modes include an empty text and one with a
                           // space, which googletest does not accept in test names.
                           return "case" + std::to_string(info.index);
                         });

TEST(Overlay, MeanRoundsDownPerChannel) {
  // The sums 255, 1 and 7 are all odd, so each channel has a half to drop: 127.5, 0.5 and 3.5
  // become 127, 0 and 3.
  const Rgba img = colour_blend_overlay(2, 1, BlendMode::overlay, {255, 0, 3}, {0, 1, 4});
  EXPECT_EQ(pixel(img, 1, 0), (Pixel{127, 0, 3, 100}));
}

TEST(Overlay, NonPositiveSizeGivesAnEmptyPicture) {
  // One side of zero or less empties both: 1920 by 0 has to report width 0 too.
  for (auto [w, h] : {std::pair{0, 60}, {1920, 0}, {-5, 60}}) {
    const Rgba img = colour_blend_overlay(w, h, BlendMode::overlay, kBlend1, kBlend2);
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.height, 0);
    EXPECT_TRUE(img.pixels.empty());
  }
}

// ---- gradient ---------------------------------------------------------------

struct StripeWidthCase {
  int screen_width;
  int stripe_width;
};

class StripeWidth : public testing::TestWithParam<StripeWidthCase> {};

TEST_P(StripeWidth, IsAHundredAndFiftiethOfTheWidthAtLeastOne) {
  EXPECT_EQ(gradient_stripe_width(GetParam().screen_width), GetParam().stripe_width);
}

// The division drops its fraction: 1920 / 150 = 12.8 gives 12, and 299 / 150 gives 1. Below 150 it
// would give 0, which is raised to 1, as stripes of no width could never cover a screen.
INSTANTIATE_TEST_SUITE_P(Widths, StripeWidth,
                         testing::ValuesIn(std::vector<StripeWidthCase>{
                             {1920, 12}, {3840, 25}, {1366, 9}, {300, 2}, {299, 1}, {150, 1}, {149, 1}, {1, 1}}));

TEST(GradientStripes, ScreenOf1920Has160StripesOf12) {
  const auto stripes = gradient_stripes(1920, kBlend1, kBlend2);
  // Rounding the width down makes more than 150 stripes: 160 * 12 = 1920, which fits with nothing
  // left over.
  ASSERT_EQ(stripes.size(), 160u);
  for (size_t i = 0; i < stripes.size(); ++i) {
    EXPECT_EQ(stripes[i].x, static_cast<int>(i) * 12);
    EXPECT_EQ(stripes[i].width, 12);
  }
}

TEST(GradientStripes, NarrowScreenHasOnePixelStripes) {
  // From 0 to 149 over 149 stripes, the grey value grows by about one per stripe and can be
  // compared with x itself.
  const auto stripes = gradient_stripes(149, {0, 0, 0}, {149, 149, 149});
  ASSERT_EQ(stripes.size(), 149u);
  for (int x = 0; x < 149; ++x) {
    EXPECT_EQ(stripes[x].x, x);
    EXPECT_EQ(stripes[x].width, 1);
    // ratio x / 149 times 149 is x, give or take the rounding of the division.
    EXPECT_NEAR(stripes[x].colour.r, x, 1);
  }
}

TEST(GradientStripes, LastStripeReachesTheRightEdge) {
  // 1930 / 150 = 12; starts 0 .. 1920, the last one 10 wide.
  const auto stripes = gradient_stripes(1930, kBlend1, kBlend2);
  ASSERT_EQ(stripes.size(), 161u);
  EXPECT_EQ(stripes.back().x, 1920);
  // The last stripe is cut at the edge: a full one would end at 1932, past the 1930 pixels of the
  // screen.
  EXPECT_EQ(stripes.back().width, 10);
}

TEST(GradientStripes, ColoursRunFromC1TowardsC2WithoutReachingIt) {
  // One channel falls while two rise, so the result shows that truncation applies to the finished
  // value whichever way a channel runs.
  const Rgb8 c1{10, 200, 0}, c2{250, 40, 255};
  const auto stripes = gradient_stripes(1920, c1, c2);
  // A stripe's ratio is its left edge divided by the screen width, so the first is exactly c1 and
  // the last stays short of 1.
  EXPECT_EQ(stripes.front().colour, c1);
  // Ratio of the last stripe: 1908 / 1920.
  EXPECT_EQ(stripes.back().colour, (Rgb8{248, 41, 253}));
  // Halfway: 10 + 240 * 0.5, 200 - 160 * 0.5, 255 * 0.5 = 127.5 truncated.
  EXPECT_EQ(stripes[80].colour, (Rgb8{130, 120, 127}));
  // 10 + 240 / 160 = 11.5, 200 - 160 / 160 = 199, 255 / 160 = 1.6: truncated.
  EXPECT_EQ(stripes[1].colour, (Rgb8{11, 199, 1}));
}

TEST(GradientOverlay, PaintsStripesOverTheFullHeightAtAlpha120) {
  const Rgb8 c1{0, 100, 200}, c2{255, 0, 50};
  const Rgba img = colour_blend_overlay(1920, 7, BlendMode::gradient, c1, c2);
  const auto stripes = gradient_stripes(1920, c1, c2);
  // One expected colour per column, spread out from the stripes. It ties the painting to
  // gradient_stripes, whose own values are covered by the tests above.
  std::vector<Rgb8> column(1920);
  for (const Stripe& s : stripes) {
    for (int x = s.x; x < s.x + s.width; ++x) column[x] = s.colour;
  }
  expect_every_pixel(img, [&](int x, int) { return Pixel{column[x].r, column[x].g, column[x].b, 120}; });
  // Fixed values that do not depend on gradient_stripes: columns 0 to 11 form the first stripe and
  // show c1 unchanged.
  EXPECT_EQ(pixel(img, 0, 6), (Pixel{0, 100, 200, 120}));
  EXPECT_EQ(pixel(img, 11, 3), (Pixel{0, 100, 200, 120}));
  // Column 12 starts the second stripe at ratio 1 / 160, where red is 255 / 160, cut to 1, instead
  // of 0.
  EXPECT_NE(pixel(img, 12, 3), pixel(img, 11, 3));
}

// ---- colour enhancement -------------------------------------------------------

struct EnhanceCase {
  Rgb8 in;
  double factor;
  Rgb8 out;
};

class Enhance : public testing::TestWithParam<EnhanceCase> {};

TEST_P(Enhance, MovesEachChannelAwayFromTheGreyValue) {
  // Each channel becomes grey + factor * (channel - grey), rounded to the nearest whole number and
  // held within 0 to 255.
  EXPECT_EQ(enhance_colour(GetParam().in, GetParam().factor), GetParam().out);
}

// The grey value weighs the channels: 0.299 * 100 + 0.587 * 150 + 0.114 * 200 = 140.75. With
// factor 1.3 red becomes 140.75 - 52.975 = 87.775, rounded to 88. The third case starts from these
// rounded bytes, so two steps in a row are not the same as one step with the product of the
// factors.
INSTANTIATE_TEST_SUITE_P(Samples, Enhance,
                         testing::ValuesIn(std::vector<EnhanceCase>{
                             {{100, 150, 200}, 1.0, {100, 150, 200}},  // factor 1 changes nothing
                             {{100, 150, 200}, 1.3, {88, 153, 218}},   // grey 140.75: 140.75 + 1.3 * (c - 140.75)
                             {{88, 153, 218}, 1.2, {77, 155, 233}},    // the second step, on the first one's result
                             {{100, 150, 200}, 0.0, {141, 141, 141}},  // factor 0: the grey value
                             {{77, 77, 77}, 1.3, {77, 77, 77}},        // grey stays grey
                             {{255, 0, 0}, 1.3, {255, 0, 0}},          // 308.6 and -22.9 are clamped
                             {{0, 0, 255}, 1.2, {0, 0, 255}},
                             {{250, 250, 240}, 1.3, {250, 250, 237}},  // grey 248.86
                             {{250, 200, 40}, 1.3, {255, 201, 0}},     // clamped at both ends
                         }));

// ---- table and hex --------------------------------------------------------------

struct ColourCase {
  std::string text;
  // Empty when neither the table nor the hex form fits, which leaves the text to the toolkit's own
  // colour names.
  std::optional<Rgb8> rgb;
};

class ParseColour : public testing::TestWithParam<ColourCase> {};

TEST_P(ParseColour, FollowsTheTableThenSixHexDigits) {
  // The quotes in the message make leading and trailing spaces visible.
  EXPECT_EQ(parse_colour_table_or_hex(GetParam().text), GetParam().rgb) << "for \"" << GetParam().text << "\"";
}

// Upper and lower case count as equal, and both spellings of grey are listed. Green is the darker
// 0, 128, 0, not full green.
INSTANTIATE_TEST_SUITE_P(Names, ParseColour,
                         testing::ValuesIn(std::vector<ColourCase>{
                             {"black", Rgb8{0, 0, 0}},
                             {"white", Rgb8{255, 255, 255}},
                             {"red", Rgb8{255, 0, 0}},
                             {"green", Rgb8{0, 128, 0}},
                             {"blue", Rgb8{0, 0, 255}},
                             {"yellow", Rgb8{255, 255, 0}},
                             {"cyan", Rgb8{0, 255, 255}},
                             {"magenta", Rgb8{255, 0, 255}},
                             {"gray", Rgb8{128, 128, 128}},
                             {"grey", Rgb8{128, 128, 128}},
                             {"orange", Rgb8{255, 165, 0}},
                             {"purple", Rgb8{128, 0, 128}},
                             {"pink", Rgb8{255, 192, 203}},
                             {"brown", Rgb8{165, 42, 42}},
                             {"Grey", Rgb8{128, 128, 128}},
                             {"WHITE", Rgb8{255, 255, 255}},
                             {"gReEn", Rgb8{0, 128, 0}},
                         }));

// All leading '#' signs go, then exactly six hex digits must remain. "0xff88" and " ff880" from "#
// ff880" are six characters long as well, so a number parser that accepts a prefix or skips spaces
// would wrongly take them.
INSTANTIATE_TEST_SUITE_P(Hex, ParseColour,
                         testing::ValuesIn(std::vector<ColourCase>{
                             {"#FF8800", Rgb8{255, 136, 0}},
                             {"ff8800", Rgb8{255, 136, 0}},
                             {"##ff8800", Rgb8{255, 136, 0}},
                             {"#fF88aA", Rgb8{255, 136, 170}},
                             {"#1a1a2e", Rgb8{26, 26, 46}},
                             {"000000", Rgb8{0, 0, 0}},
                             {"#ff880", std::nullopt},    // five digits
                             {"#ff88001", std::nullopt},  // seven
                             {"#ff880g", std::nullopt},
                             {"# ff880", std::nullopt},
                             {" #ff8800", std::nullopt},  // only '#' is stripped, and only in front
                             {"ff8800#", std::nullopt},
                             {"0xff88", std::nullopt},
                             {"#", std::nullopt},
                             {"", std::nullopt},
                         }));

// None of these is an error at this stage. The empty result has to stay distinct from black, which
// is a valid colour, so that the text can still be looked up elsewhere.
INSTANTIATE_TEST_SUITE_P(LeftToTheToolkit, ParseColour,
                         testing::ValuesIn(std::vector<ColourCase>{
                             {"nonsense", std::nullopt},
                             {"navy", std::nullopt},   // a toolkit colour name, not one of the table's
                             {"#grey", std::nullopt},  // the table is looked up before '#' is stripped
                             {"light grey", std::nullopt},
                             {"rgb(1,2,3)", std::nullopt},
                         }));

}  // namespace
}  // namespace orv::effects
