// The logo's pure rules: scaled size, clip rectangle, spin angles and the
// roll's positions frame by frame.
#include "logo/logo_rules.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orv::logo {
namespace {

struct ScaleCase {
  int w, h, height, width;
};

TEST(ScaledWidth, FollowsTheAspectRatioTruncated) {
  for (const ScaleCase& c : std::vector<ScaleCase>{
           {200, 100, 60, 120},  // the worked example
           {100, 100, 57, 57},   // a square at an odd strip height
           {1, 3, 59, 19},       // 19.67 truncates
           {333, 1000, 60, 19},  // 19.98 truncates
           {1, 5000, 60, 0},     // too narrow: nothing to show
           {20000, 20000, 150, 150},
           {100000, 1, 150, 15000000},  // would overflow int arithmetic
           {0, 10, 60, 0},
       }) {
    EXPECT_EQ(scaled_width(c.w, c.h, c.height), c.width) << c.w << "x" << c.h << " at " << c.height;
  }
}

TEST(ClipRect, ReachesThePaddingBeyondTheLogoOnBothSides) {
  EXPECT_EQ(clip_rect(kLogoX, kLogoPadding, 120, 60), (Rect{-15, 0, 145, 60}));
  EXPECT_EQ(clip_rect(kLogoX, kLogoPadding, 19, 57), (Rect{-15, 0, 44, 57}));
  // What the centre rule reads: the text area begins at x 5 + 120 + 40.
  EXPECT_EQ(kLogoX + logo_area_width(120, kLogoPadding), 165);
}

TEST(SpinAngle, SixtyOneFramesSixDegreesApartThenTheEnd) {
  int frames = 0;
  for (int k = 0; spin_angle(k); ++k) {
    EXPECT_DOUBLE_EQ(*spin_angle(k), 6.0 * k);
    ++frames;
  }
  EXPECT_EQ(frames, 61);
  EXPECT_DOUBLE_EQ(*spin_angle(60), 360.0);
  EXPECT_FALSE(spin_angle(61));
  EXPECT_FALSE(spin_angle(-1));
}

// Positions worked out by hand from e = 1 - (1 - f/180)^2 for a canvas and a
// logo both 60 high, the outgoing copy starting at 30 (target 30 - 120): the
// incoming copy at 90 - 60e, the outgoing at 30 - 120e.
struct RollCase {
  int frame;
  double e;
  bool removed;
};

TEST(RollFrame, EasesOutAndDropsTheOutgoingCopyAtFrame171) {
  for (const RollCase& c : std::vector<RollCase>{
           {0, 0.0, false},
           {53, 1 - (127.0 / 180) * (127.0 / 180), false},  // e just above 1/2: the outgoing copy has left
           {90, 0.75, false},
           {170, 1 - (10.0 / 180) * (10.0 / 180), false},
           {171, 0.9975, true},
           {179, 1 - (1.0 / 180) * (1.0 / 180), true},
           {180, 1.0, true},
       }) {
    SCOPED_TRACE(c.frame);
    EXPECT_NEAR(roll_easing(c.frame), c.e, 1e-12);
    const RollFrame r = roll_frame(c.frame, 60, 60, 30, -90);
    EXPECT_NEAR(r.incoming_y, 90 - 60 * c.e, 1e-9);
    EXPECT_NEAR(r.outgoing_y, 30 - 120 * c.e, 1e-9);
    EXPECT_EQ(r.remove_outgoing, c.removed);
  }
  // At frame 53 the outgoing copy's bottom edge (y + 30) is above the strip.
  EXPECT_LT(roll_frame(53, 60, 60, 30, -90).outgoing_y + 30, 0);
  EXPECT_GT(roll_frame(52, 60, 60, 30, -90).outgoing_y + 30, 0);
}

TEST(RollFrame, HalvesRoundDown) {
  // H 57, L 45: the incoming copy starts at 57 + 22 and settles at 28.
  EXPECT_DOUBLE_EQ(roll_incoming_start_y(57, 45), 79);
  EXPECT_DOUBLE_EQ(roll_frame(0, 57, 45, 28, 28 - 102).incoming_y, 79);
  EXPECT_DOUBLE_EQ(roll_frame(180, 57, 45, 28, 28 - 102).incoming_y, 28);
  EXPECT_DOUBLE_EQ(roll_frame(90, 57, 45, 28, 28 - 102).outgoing_y, 28 - 102 * 0.75);
}

}  // namespace
}  // namespace orv::logo
