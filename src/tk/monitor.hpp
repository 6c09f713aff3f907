#pragma once
// The monitors of the desktop as plain data, and where the strip stands on
// them. Read by the window system's code (desktop.hpp), used by the strip and
// by anything that places a window on a monitor.
#include <optional>
#include <string>
#include <vector>

namespace tk::desktop {

// A rectangle of the screen, in screen coordinates.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Area&) const = default;
  // Whether the two share at least one pixel.
  bool overlaps(const Area& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
};

struct Monitor {
  std::string name;  // the window system's name for it ("DP-1", "\\.\DISPLAY1")
  Area area;
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

// The monitor the strip and the dialogs call the screen: the one marked
// primary, else the first; nothing when there is none.
std::optional<Monitor> primary_of(const std::vector<Monitor>& monitors);

// Where the strip's window stands after the monitors changed: `strip` is the
// window as it stands now, already as wide as the primary monitor it is to
// span. A strip the user did not drag goes to the primary monitor's top left
// corner. One the user dragged keeps its place while it still shows on a
// monitor (shares a pixel with one), and otherwise returns there too.
struct StripPlace {
  int x = 0, y = 0;
  bool kept = false;  // the dragged strip stays where the user put it
  bool operator==(const StripPlace&) const = default;
};
StripPlace strip_place(const std::vector<Monitor>& monitors, const Area& strip, bool dragged);

}  // namespace tk::desktop
