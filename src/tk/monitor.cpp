/*
 * Chooses a monitor and a strip position purely from the values passed in, keeping no state
 * between calls.
 */
#include "tk/monitor.hpp"

#include <algorithm>

namespace tk::desktop {

std::optional<Monitor> primary_of(const std::vector<Monitor>& monitors) {
  if (monitors.empty()) return std::nullopt;
  auto it = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
  return it != monitors.end() ? *it : monitors.front();
}

StripPlace strip_place(const std::vector<Monitor>& monitors, const Area& strip, bool dragged) {
  // Merely touching edges fails: a strip at x 1920 beside a monitor spanning 0 to 1919 goes back
  // to the primary.
  if (dragged &&
      std::any_of(monitors.begin(), monitors.end(), [&](const Monitor& m) { return m.area.overlaps(strip); })) {
    return {strip.x, strip.y, true};
  }
  const std::optional<Monitor> primary = primary_of(monitors);
  // An empty list leaves the strip in place and passes `dragged` through as `kept`.
  if (!primary) return {strip.x, strip.y, dragged};
  return {primary->area.x, primary->area.y, false};
}

}  // namespace tk::desktop
