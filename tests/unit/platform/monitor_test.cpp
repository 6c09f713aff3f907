// Where the strip stands after the monitors changed.
#include "tk/monitor.hpp"

#include <gtest/gtest.h>

namespace tk::desktop {
namespace {

const Monitor kLeft{"left", {0, 0, 1280, 1080}, false};
const Monitor kRightPrimary{"right", {1280, 0, 640, 1080}, true};
const Monitor kBelow{"below", {0, 1080, 1920, 1080}, false};

struct Case {
  const char* label;
  std::vector<Monitor> monitors;
  Area strip;  // already as wide as the primary monitor
  bool dragged;
  StripPlace expect;
};

class StripPlaceRule : public ::testing::TestWithParam<Case> {};

TEST_P(StripPlaceRule, GivesThePlace) {
  const Case& c = GetParam();
  EXPECT_EQ(strip_place(c.monitors, c.strip, c.dragged), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StripPlaceRule,
    ::testing::Values(
        // Not dragged: the primary's top left corner, wherever it stood.
        Case{"UndraggedGoesToThePrimary", {kLeft, kRightPrimary}, {0, 0, 640, 60}, false, {1280, 0, false}},
        Case{"UndraggedOnItsMonitorStays", {kRightPrimary}, {1280, 0, 640, 60}, false, {1280, 0, false}},
        // None marked primary: the first.
        Case{"NoPrimaryTakesTheFirst", {kBelow, kLeft}, {500, 500, 1920, 60}, false, {0, 1080, false}},
        // Dragged and still on a monitor, any monitor: kept.
        Case{"DraggedOnAnotherMonitorStays",
             {kLeft, kRightPrimary, kBelow},
             {300, 1500, 640, 60},
             true,
             {300, 1500, true}},
        // One pixel on a monitor is still on it.
        Case{"DraggedMostlyOffStays", {kLeft}, {-639, 1079, 640, 60}, true, {-639, 1079, true}},
        // Just past every monitor's edge: back to the primary.
        Case{"DraggedOffEveryMonitorReturns", {kLeft, kRightPrimary}, {0, 1080, 640, 60}, true, {1280, 0, false}},
        Case{"DraggedLeftOfTheScreenReturns", {kLeft}, {-1280, 0, 1280, 60}, true, {0, 0, false}},
        // No monitor known: nothing to go to, the strip stays.
        Case{"NoMonitorsLeavesIt", {}, {20, 30, 1280, 60}, false, {20, 30, false}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PrimaryOf, MarkedOrFirstOrNothing) {
  EXPECT_EQ(primary_of({kLeft, kRightPrimary})->name, "right");
  EXPECT_EQ(primary_of({kBelow, kLeft})->name, "below");
  EXPECT_FALSE(primary_of({}).has_value());
}

}  // namespace
}  // namespace tk::desktop
