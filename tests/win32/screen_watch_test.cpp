// Windows: the strip follows WM_DISPLAYCHANGE, the message every top-level
// window gets after the displays changed. Broadcast here as the system does.
#include <gtest/gtest.h>

// Before <windows.h>, whose `near` macro the display's helpers do not survive.
#include "support/ticker_fixture.hpp"
// clang-format off
#include <windows.h>
// clang-format on

namespace orv::test {
namespace {

using ScreenWatchWin = TickerTest;

int window_width(tk::Interp& tk) { return tk.call({"winfo", "width", "."}).as_int(); }

TEST_F(ScreenWatchWin, DisplayChangeSendsTheStripBackOverThePrimaryMonitor) {
  TextTicker& t = make_ticker();
  const int W = screen_width();
  ASSERT_TRUE(pump_until([&] { return window_width(*tk) == W; }));
  // Out of place and too narrow, as a change of the displays leaves it.
  tk->call({"wm", "geometry", ".", "500x60+300+40"});
  ASSERT_TRUE(pump_until([&] { return window_x() == 300 && window_width(*tk) == 500; }));
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32, MAKELPARAM(W, GetSystemMetrics(SM_CYSCREEN)),
                      SMTO_ABORTIFHUNG, 2000, &result);
  EXPECT_TRUE(pump_until([&] { return window_x() == 0 && window_y() == 0 && window_width(*tk) == W; }, 10000))
      << window_x() << "," << window_y() << " " << window_width(*tk);

  // A strip the user dragged, still on the monitor, keeps its place.
  t.start_move(100, 20);
  t.move_window(300, 220);
  t.stop_move();
  ASSERT_TRUE(pump_until([&] { return window_x() == 200 && window_y() == 200; }));
  SendMessageTimeoutW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32, MAKELPARAM(W, GetSystemMetrics(SM_CYSCREEN)),
                      SMTO_ABORTIFHUNG, 2000, &result);
  pump(300);
  EXPECT_EQ(window_x(), 200);
  EXPECT_EQ(window_y(), 200);
  EXPECT_EQ(window_width(*tk), W);
}

}  // namespace
}  // namespace orv::test
