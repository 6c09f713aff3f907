#pragma once
// What the strip needs from the desktop beyond Tk's own commands: keyboard
// focus for a borderless window, staying above other programs' windows, and
// a picture of the screen. One implementation per window system, chosen by
// the build (x11_desktop.cpp, win32_desktop.cpp); callers do not know which.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "images/picture.hpp"
#include "tk/interp.hpp"
#include "tk/monitor.hpp"

namespace tk::desktop {

// Every monitor of the desktop, in the window system's order. On X11 the
// screen is every monitor side by side: XRandR's monitors, or the whole
// screen as one primary monitor named "screen" when XRandR knows none. On
// Windows, the display monitors, in virtual-screen coordinates. Read afresh at
// most once a second, and at once after a ScreenWatch saw a change.
std::vector<Monitor> monitors(Interp& tk);

// The primary monitor's area (primary_of): the "screen" whose full width the
// strip spans, at whose top edge it stands, and on which dialogs are centred.
Area primary_monitor(Interp& tk);

// Calls `changed` after the screen or its monitors changed (a new size, a
// monitor added, removed, moved or made primary), for as long as it lives;
// monitors() then reads the new ones. X11: XRandR's screen change and the
// root window's configure event (which is all a change of the RandR 1.5
// monitors brings); Windows: WM_DISPLAYCHANGE. One change may call it several
// times: `changed` runs on the UI thread from the event loop and should only
// schedule work.
class ScreenWatch {
 public:
  ScreenWatch(Interp& tk, std::function<void()> changed);
  ~ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Gives the keyboard focus to the toplevel `path`, also when it is a
// borderless (override-redirect) window. Silently does nothing when the window
// is not mapped.
void focus_toplevel(Interp& tk, const std::string& path);

// Window-system protocol errors that none of the toolkit's handlers takes (a
// foreign window that vanishes in the middle of a call) are reported once per
// kind on the console and survived, where the window system has such errors
// (X11); nothing to do on Windows. Must run before Tk opens its display;
// calling it again does nothing.
void report_unhandled_errors();

// Hands the keyboard focus back to our windows when it falls to nowhere out
// of one of them (a closed dialog), as a window manager would: to the window
// of ours that had it last while that is shown, else to `home` (the strip).
// Where the window system does that itself (Windows), it does nothing.
class FocusKeeper {
 public:
  FocusKeeper(Interp& tk, std::string home);
  ~FocusKeeper();
  FocusKeeper(const FocusKeeper&) = delete;
  FocusKeeper& operator=(const FocusKeeper&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What lies above the toplevel `path` among the screen's top-level windows.
// Our own menus and dialogs never count.
enum class Cover {
  none,         // nothing foreign overlaps it from above, it is not mapped, or
                // the window system keeps -topmost windows above others itself
  foreign,      // a window of another program overlaps it from above
  full_screen,  // a window of another program above it covers the whole
                // screen, or a whole monitor it shows on: a screen locker, a
                // full-screen video, over which the strip never raises itself
};
Cover cover_of(Interp& tk, const std::string& path);

// Calls `changed` whenever a top-level window of the screen is mapped,
// unmapped, moved, resized or restacked, for as long as it lives, where the
// strip has to watch that to stay on top; never where the window system keeps
// -topmost windows on top itself. `changed` runs on the UI thread from the
// event loop and should only schedule work.
class StackWatch {
 public:
  StackWatch(Interp& tk, std::function<void()> changed);
  ~StackWatch();
  StackWatch(const StackWatch&) = delete;
  StackWatch& operator=(const StackWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// While one lives, the window system keeps the contents of the windows behind
// the strip where the strip covers them, so that a capture can read what lies
// behind it. Where the capture reads the screen itself there is nothing to
// keep, and it is never active.
class KeptWindowContents {
 public:
  explicit KeptWindowContents(Interp& tk);
  ~KeptWindowContents();
  KeptWindowContents(const KeptWindowContents&) = delete;
  KeptWindowContents& operator=(const KeptWindowContents&) = delete;
  // False when nothing is kept.
  bool active() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether the screen can be captured here (the capture functions exist and
// the screen's pixel layout is one the capture understands). Probed once at
// start-up, before any window exists.
bool capture_available();

// One attempt at an RGB picture of the rectangle (x, y, width, height) in
// screen coordinates, the strip being the toplevel `behind`; `contents_kept`
// tells whether a KeptWindowContents is active. Nothing when the attempt
// fails. Never throws.
std::optional<orv::images::Rgb> capture_rect(Interp& tk, int x, int y, int width, int height, const std::string& behind,
                                             bool contents_kept);

}  // namespace tk::desktop
