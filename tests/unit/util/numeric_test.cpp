/*
 * Checks that converting a double to an integer gives a defined result for any input: fractions
 * are cut towards zero, values out of range stop at the nearest limit, and NaN becomes 0. A plain
 * cast would be undefined for the last two.
 */
#include "util/numeric.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "ticker/layout_rules.hpp"

namespace orv {
namespace {

TEST(SaturateToInt, EveryDoubleHasAnInt) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    int to_int;
    long long to_llong;
  };
  for (const Case& c : {
           Case{0.0, 0, 0}, Case{-2.7, -2, -2}, Case{2147483647.9, INT_MAX, 2147483647},
           Case{-2147483648.9, INT_MIN, -2147483648LL}, Case{1e300, INT_MAX, LLONG_MAX},
           Case{-1e300, INT_MIN, LLONG_MIN}, Case{inf, INT_MAX, LLONG_MAX}, Case{-inf, INT_MIN, LLONG_MIN},
           Case{std::nan(""), 0, 0}, Case{9223372036854775807.0, INT_MAX, LLONG_MAX},  // 2^63 as a double
       }) {
    EXPECT_EQ(saturate_to_int(c.v), c.to_int) << c.v;
    EXPECT_EQ(saturate_to_llong(c.v), c.to_llong) << c.v;
  }
  // What used to overflow: the expanded window of the tallest strip.
  EXPECT_EQ(layout::expanded_height(INT_MAX), INT_MAX);
  // Half as much again, rounded down: 101 + 50 = 151.
  EXPECT_EQ(layout::expanded_height(101), 151);
}

}  // namespace
}  // namespace orv
