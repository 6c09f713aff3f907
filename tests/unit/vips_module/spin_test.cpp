// Spin frames: always the requested size, turned clockwise about the centre,
// transparent where the turned logo does not reach.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "images/engine.hpp"
#include "picture_files.hpp"
#include "util/error.hpp"

namespace orv::images {
namespace {

using namespace testing_files;

Engine& engine_under_test() { return *orvanta_images_engine(); }

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

// A smooth opaque logo of 120 x 60, so that bicubic sampling at whole pixels
// has nothing to overshoot.
Rgba smooth_logo() {
  return painted(120, 60, [](int x, int y) { return Pixel{x * 2, y * 4, 255 - x, 255}; });
}

int max_difference(const Rgba& a, const Rgba& b, int alpha_at_least = 0) {
  int worst = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (pixel(b, x, y).a < alpha_at_least) continue;
      worst = std::max(worst, distance(pixel(a, x, y), pixel(b, x, y)));
    }
  }
  return worst;
}

class EveryStep : public ::testing::TestWithParam<int> {};

TEST_P(EveryStep, FrameHasTheLogosSize) {
  const Rgba frame = engine_under_test().spin_frame(smooth_logo(), GetParam(), 120, 60);
  EXPECT_EQ(frame.width, 120);
  EXPECT_EQ(frame.height, 60);
  EXPECT_EQ(frame.pixels.size(), 120u * 60 * 4);
  // The centre is always covered by the logo.
  EXPECT_EQ(pixel(frame, 60, 30).a, 255);
}

// The 61 frames of a spin: 0, 6, ... 360 degrees.
INSTANTIATE_TEST_SUITE_P(Spin, EveryStep, ::testing::Range(0, 361, 6));

TEST(SpinFrame, TurnsClockwiseOnScreen) {
  // A red top-left quarter on blue: clockwise, it moves to the top right.
  const Rgba logo = painted(60, 60, [](int x, int y) { return x < 30 && y < 30 ? kRed : kBlue; });
  const Rgba frame = engine_under_test().spin_frame(logo, 90, 60, 60);
  EXPECT_EQ(pixel(frame, 45, 15), kRed);
  EXPECT_EQ(pixel(frame, 15, 15), kBlue);
  EXPECT_EQ(pixel(frame, 15, 45), kBlue);
  EXPECT_EQ(pixel(frame, 45, 45), kBlue);
  // A right angle moves whole pixels: the quarter's edges stay sharp.
  EXPECT_EQ(pixel(frame, 30, 29), kRed);
  EXPECT_EQ(pixel(frame, 29, 29), kBlue);
  EXPECT_EQ(pixel(frame, 30, 30), kBlue);
}

TEST(SpinFrame, QuarterTurnOfAWideLogoIsCutToItsBox) {
  // Turned upright, the 120 x 60 logo is 60 wide and 120 tall: the frame
  // shows its middle 60 rows, with 30 transparent columns on either side.
  const Rgba logo = painted(120, 60, [](int x, int) { return x < 60 ? kRed : kBlue; });
  const Rgba frame = engine_under_test().spin_frame(logo, 90, 120, 60);
  for (int y = 0; y < 60; ++y) {
    EXPECT_EQ(pixel(frame, 29, y).a, 0) << y;
    EXPECT_EQ(pixel(frame, 90, y).a, 0) << y;
    // The left half of the logo is now on top.
    EXPECT_EQ(pixel(frame, 45, y), y < 30 ? kRed : kBlue) << y;
  }
  EXPECT_EQ(pixel(frame, 30, 5), kRed);
  EXPECT_EQ(pixel(frame, 89, 55), kBlue);
}

TEST(SpinFrame, CornersUncoveredAt45DegreesAreTransparent) {
  const Rgba frame = engine_under_test().spin_frame(smooth_logo(), 45, 120, 60);
  for (auto [x, y] : {std::pair{0, 0}, {119, 0}, {0, 59}, {119, 59}}) {
    EXPECT_EQ(pixel(frame, x, y), (Pixel{0, 0, 0, 0})) << x << ", " << y;
  }
  EXPECT_EQ(pixel(frame, 60, 30).a, 255);
}

TEST(SpinFrame, WholeTurnsGiveTheLogoBack) {
  const Rgba logo = smooth_logo();
  for (double degrees : {0.0, 360.0, -360.0, 720.0}) {
    EXPECT_LE(max_difference(engine_under_test().spin_frame(logo, degrees, 120, 60), logo), 1) << degrees;
  }
}

TEST(SpinFrame, HalfTurnFlipsBothWays) {
  const Rgba logo = smooth_logo();
  const Rgba upside_down = painted(120, 60, [&](int x, int y) { return pixel(logo, 119 - x, 59 - y); });
  EXPECT_LE(max_difference(engine_under_test().spin_frame(logo, 180, 120, 60), upside_down), 1);
}

TEST(SpinFrame, KeepsTheColoursOfTranslucentPixels) {
  // Colour must not darken towards the transparent surroundings: weighting by
  // alpha keeps an opaque-enough pixel's colour.
  const Rgba logo = painted(40, 40, [](int x, int y) {
    const bool inside = x >= 8 && x < 32 && y >= 8 && y < 32;
    return inside ? Pixel{250, 200, 40, 160} : Pixel{0, 0, 0, 0};
  });
  const Rgba frame = engine_under_test().spin_frame(logo, 30, 40, 40);
  int inside = 0, edge = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const Pixel p = pixel(frame, x, y);
      if (p.a < 40) continue;
      // Only rounding inside; at the edges, weighting by alpha rounds
      // coarser where alpha is small.
      const int tolerance = p.a == 160 ? 1 : 8;
      EXPECT_LE(distance(Pixel{p.r, p.g, p.b, 0}, Pixel{250, 200, 40, 0}), tolerance) << x << ", " << y << " " << p;
      ++(p.a == 160 ? inside : edge);
    }
  }
  EXPECT_GT(inside, 300);
  EXPECT_GT(edge, 50);
}

TEST(SpinFrame, AnotherSourceSizeStillFillsTheRecordedBox) {
  // A logo replaced during a spin: the frame keeps the size the spin began with.
  const Rgba small = painted(40, 20, [](int, int) { return kRed; });
  const Rgba frame = engine_under_test().spin_frame(small, 0, 120, 60);
  ASSERT_EQ(frame.width, 120);
  ASSERT_EQ(frame.height, 60);
  EXPECT_EQ(pixel(frame, 60, 30), kRed);
  EXPECT_EQ(pixel(frame, 5, 5).a, 0);

  const Rgba large = painted(200, 100, [](int, int) { return kBlue; });
  const Rgba cut = engine_under_test().spin_frame(large, 30, 120, 60);
  EXPECT_EQ(cut.width, 120);
  EXPECT_EQ(cut.height, 60);
  EXPECT_EQ(pixel(cut, 0, 0), kBlue);
}

TEST(SpinFrame, RefusesBadInput) {
  const Rgba logo = smooth_logo();
  Rgba short_buffer = logo;
  short_buffer.pixels.resize(100);
  Rgba empty;
  EXPECT_THROW(engine_under_test().spin_frame(short_buffer, 6, 120, 60), Error);
  EXPECT_THROW(engine_under_test().spin_frame(empty, 6, 120, 60), Error);
  EXPECT_THROW(engine_under_test().spin_frame(logo, 6, 0, 60), Error);
  EXPECT_THROW(engine_under_test().spin_frame(logo, 6, 120, -1), Error);
  EXPECT_THROW(engine_under_test().spin_frame(logo, 6, 100000, 100000), Error);
  EXPECT_THROW(engine_under_test().spin_frame(logo, std::nan(""), 120, 60), Error);
  EXPECT_THROW(engine_under_test().spin_frame(logo, INFINITY, 120, 60), Error);
}

}  // namespace
}  // namespace orv::images
