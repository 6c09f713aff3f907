// The banded dialogs are made transient for the strip as their last step:
// when the hint is written, the dialog already stands shown, titled, sized
// and placed, so a window manager that reads the hint sees the finished
// window. Tk itself writes the hint among a window's first properties when it
// maps it, so the step must come after the mapping.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ticker_fixture.hpp"
// Xlib's macros (None, Bool) after the test headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace {

// What the window looked like on the server when its hint was written.
struct HintWritten {
  ::Window window;
  bool viewable;
  std::string title;
  int width, height;
};
std::vector<HintWritten> hints_written;

}  // namespace

// Every call Tk makes lands here first (the test program exports its
// symbols), and goes on to Xlib's own.
extern "C" int XSetTransientForHint(Display* d, ::Window w, ::Window master) {
  using Real = int (*)(Display*, ::Window, ::Window);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XSetTransientForHint"));
  HintWritten h{w, false, "", 0, 0};
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a)) {
    h.viewable = a.map_state == IsViewable;
    h.width = a.width;
    h.height = a.height;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    h.title = name;
    XFree(name);
  }
  hints_written.push_back(h);
  return real(d, w, master);
}

namespace orv::test {
namespace {

struct Banded {
  const char* title;
  std::function<void(TextTicker&)> open;
};

using TransientOrder = TickerTest;

TEST_F(TransientOrder, EachBandedDialogIsMadeTransientOnceItStandsFinished) {
  const Banded dialogs[] = {
      {"🔤 Select Font Family", [](TextTicker& t) { t.select_font(); }},
      {"✨ Select Font Style", [](TextTicker& t) { t.select_font_style(); }},
      {"✨ Transparency & Visual Effects", [](TextTicker& t) { t.effects().show_transparency_menu(); }},
      {"ℹ️  About - Orvanta", [](TextTicker& t) { t.show_about(); }},
  };
  TextTicker& t = make_ticker();
  tk->update();
  for (const Banded& b : dialogs) {
    SCOPED_TRACE(b.title);
    hints_written.clear();
    const std::string w = open_toplevel(b.title, [&] { b.open(t); });
    ASSERT_FALSE(w.empty());
    ASSERT_EQ(hints_written.size(), 1u);
    const HintWritten& h = hints_written[0];
    EXPECT_TRUE(h.viewable);
    EXPECT_EQ(h.title, b.title);
    EXPECT_EQ(h.width, tk->call({"winfo", "width", w}).as_int());
    EXPECT_EQ(h.height, tk->call({"winfo", "height", w}).as_int());
    EXPECT_EQ(tk->call({"wm", "transient", w}).str(), ".");
  }
}

}  // namespace
}  // namespace orv::test
