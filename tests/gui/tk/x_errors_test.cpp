// X protocol errors that none of the toolkit's handlers takes: each kind is
// reported once on the console and the program goes on (Xlib's default
// handler would end the process at the first).
#include <gtest/gtest.h>

#include "support/ticker_fixture.hpp"
// Xlib's macros (None, Bool) after the test headers.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <tk.h>

#include "tk/x11_detail.hpp"

namespace orv::test {
namespace {

using XErrors = TickerTest;

struct Provoked {
  const char* error;    // the error's name, as the console line gives it
  const char* request;  // the request's name
  void (*provoke)(Display* d);
};

// An id of our own that names nothing any more.
Pixmap gone_pixmap(Display* d) {
  Pixmap p = XCreatePixmap(d, DefaultRootWindow(d), 1, 1, DefaultDepth(d, DefaultScreen(d)));
  XFreePixmap(d, p);
  return p;
}
::Window gone_window(Display* d) {
  ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(d, w);
  return w;
}

const Provoked kErrors[] = {
    {"BadPixmap", "X_FreePixmap", [](Display* d) { XFreePixmap(d, gone_pixmap(d)); }},
    {"BadValue", "X_CreatePixmap",
     [](Display* d) { XCreatePixmap(d, DefaultRootWindow(d), 0, 0, DefaultDepth(d, DefaultScreen(d))); }},
    {"BadWindow", "X_MapWindow", [](Display* d) { XMapWindow(d, gone_window(d)); }},
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(XErrors, EachKindIsReportedOnceAndTheProgramGoesOn) {
  Display* d = Tk_Display(Tk_MainWindow(tk->raw()));
  testing::internal::CaptureStdout();
  for (int round = 0; round < 3; ++round) {
    for (const Provoked& p : kErrors) p.provoke(d);
    XSync(d, False);
  }
  // One that a handler of the toolkit takes is that handler's business.
  {
    tk::x11::detail::ErrorTrap trap(d, X_CopyArea);
    XCopyArea(d, gone_pixmap(d), DefaultRootWindow(d), DefaultGC(d, DefaultScreen(d)), 0, 0, 1, 1, 0, 0);
    EXPECT_TRUE(trap.failed());
  }
  const std::string out = testing::internal::GetCapturedStdout();
  for (const Provoked& p : kErrors) {
    SCOPED_TRACE(p.error);
    EXPECT_EQ(count(out, std::string("X error: ") + p.error), 1u) << out;
    EXPECT_EQ(count(out, std::string(" in ") + p.request + ","), 1u) << out;
  }
  EXPECT_EQ(count(out, "X error: "), std::size(kErrors)) << out;
  // Tk still works on the same connection.
  tk->call({"frame", ".after"});
  tk->update_idletasks();
  EXPECT_EQ(tk->call({"winfo", "exists", ".after"}).as_int(), 1);
}

}  // namespace
}  // namespace orv::test
