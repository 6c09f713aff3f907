// Staying on top: the strip comes back above an ordinary window, never goes
// above a full-screen one (a screen locker), and does not trade places as fast
// as it can with a window that also keeps itself on top.
#include <poll.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/process.hpp"
#include "support/ticker_fixture.hpp"
#include "util/capabilities.hpp"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

namespace orv::test {
namespace {

struct Rect {
  int x, y, width, height;
};

// An override-redirect window of another client, mapped on top of the stack,
// as a screen locker or a plain program without a window manager maps it.
class ForeignWindow {
 public:
  explicit ForeignWindow(Rect r, long events = 0) : d_(XOpenDisplay(nullptr)) {
    if (!d_) throw std::runtime_error("cannot open the test display");
    XSetWindowAttributes a{};
    a.background_pixel = 0xcc2222;
    a.override_redirect = True;
    a.event_mask = events;
    w_ = XCreateWindow(d_, DefaultRootWindow(d_), r.x, r.y, static_cast<unsigned>(r.width),
                       static_cast<unsigned>(r.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(d_, w_);
    XSync(d_, False);
  }
  ~ForeignWindow() {
    XDestroyWindow(d_, w_);
    XCloseDisplay(d_);
  }
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;
  Window id() const { return w_; }

 protected:
  Display* d_;
  Window w_;
};

// A window that raises itself whenever it is obscured, from a thread of its own.
class Fighter : public ForeignWindow {
 public:
  explicit Fighter(Rect r) : ForeignWindow(r, VisibilityChangeMask) {
    owner_ = std::thread([this] {
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      while (!stop_) {
        while (XPending(d_)) {
          XEvent ev;
          XNextEvent(d_, &ev);
          if (ev.type == VisibilityNotify && ev.xvisibility.state != VisibilityUnobscured) {
            XRaiseWindow(d_, w_);
            XFlush(d_);
            ++raises_;
          }
        }
        poll(&p, 1, 10);
      }
    });
  }
  ~Fighter() {
    stop_ = true;
    owner_.join();
  }
  int raises() const { return raises_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> raises_{0};
  std::thread owner_;
};

class OnTop : public TickerTest {
 protected:
  void SetUp() override {
    TickerTest::SetUp();
    d_ = XOpenDisplay(nullptr);
  }
  void TearDown() override {
    TickerTest::TearDown();
    XCloseDisplay(d_);
  }
  void start(const std::string& settings = "") {
    make_ticker(settings);
    ASSERT_TRUE(pump_until([&] { return tk->call({"winfo", "ismapped", "."}).as_bool(); }));
    // The strip's place in the stack: Tk's wrapper, the parent of its window.
    const Window inner = std::stoul(tk->call({"winfo", "id", "."}).str(), nullptr, 0);
    Window root_ret, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d_, inner, &root_ret, &strip_, &kids, &n);
    if (kids) XFree(kids);
  }
  // Whether the strip stands above `other` in the stack of the root's children.
  bool strip_above(Window other) {
    Window root_ret, parent;
    Window* kids = nullptr;
    unsigned n = 0;
    XQueryTree(d_, DefaultRootWindow(d_), &root_ret, &parent, &kids, &n);
    int strip = -1, them = -1;
    for (unsigned i = 0; i < n; ++i) {
      if (kids[i] == strip_) strip = static_cast<int>(i);
      if (kids[i] == other) them = static_cast<int>(i);
    }
    if (kids) XFree(kids);
    return strip > them;
  }

  Display* d_ = nullptr;
  Window strip_ = 0;
};

TEST_F(OnTop, TheStripComesBackAboveAWindowThatCoversIt) {
  // Also with the blur on: X then keeps the windows' contents and reports
  // every window as unobscured.
  const Capabilities saved = capabilities();
  capabilities().WINDOWS_API_AVAILABLE = true;
  for (const char* settings : {"", R"({"gaussian_blur_enabled": true})"}) {
    start(settings);
    pump(150);  // the loaded effects
    ForeignWindow cover({100, 0, 300, 100});
    EXPECT_TRUE(pump_until([&] { return strip_above(cover.id()); })) << settings;
    restart();
  }
  capabilities() = saved;
}

struct FullScreenCase {
  const char* name;
  Rect window;
  bool two_monitors;  // a 640-px monitor on each half of the 1280-px screen
  bool full_screen;   // whether the window counts as full-screen for the strip
};

void PrintTo(const FullScreenCase& c, std::ostream* os) { *os << c.name; }

class AboveTheStrip : public OnTop, public testing::WithParamInterface<FullScreenCase> {
 protected:
  void TearDown() override {
    if (GetParam().two_monitors) {
      run({"xrandr", "--delmonitor", "right"});
      run({"xrandr", "--delmonitor", "left"});
    }
    OnTop::TearDown();
  }
};

TEST_P(AboveTheStrip, AFullScreenWindowIsNeverCoveredAndAnyOtherIs) {
  const FullScreenCase& c = GetParam();
  if (c.two_monitors) {
    ASSERT_EQ(run({"xrandr", "--setmonitor", "left", "640/169x720/190+0+0", "screen"}).status, 0);
    ASSERT_EQ(run({"xrandr", "--setmonitor", "right", "640/169x720/190+640+0", "none"}).status, 0);
  }
  start();
  auto window = std::make_unique<ForeignWindow>(c.window);
  if (!c.full_screen) {
    EXPECT_TRUE(pump_until([&] { return strip_above(window->id()); }));
    return;
  }
  // Another window over the strip, above the full-screen one.
  ForeignWindow cover({100, 0, 300, 100});
  pump(300);  // the strip has every chance to raise itself
  EXPECT_FALSE(strip_above(window->id()));
  EXPECT_FALSE(strip_above(cover.id()));
  // Once the full-screen window is gone, the strip covers the other again.
  window.reset();
  EXPECT_TRUE(pump_until([&] { return strip_above(cover.id()); }));
}

constexpr int W = kScreenWidth, H = kScreenHeight;

INSTANTIATE_TEST_SUITE_P(Windows, AboveTheStrip,
                         testing::ValuesIn(std::vector<FullScreenCase>{
                             {"TheWholeScreen", {0, 0, W, H}, false, true},
                             {"MoreThanTheScreen", {-10, -10, W + 20, H + 20}, false, true},
                             {"OnePixelShortOfTheScreen", {0, 0, W - 1, H}, false, false},
                             // The strip shows on the first monitor (none is marked primary).
                             {"AWholeMonitorTheStripShowsOn", {0, 0, W / 2, H}, true, true},
                             {"AlmostAWholeMonitor", {0, 0, W / 2, H - 1}, true, false},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnTop, AWindowThatAlsoKeepsItselfOnTopGetsAFewAnswersNotThousands) {
  start();
  Fighter fighter({100, 0, 300, 100});
  pump(2000);
  // The strip answered it at first, then ever more rarely: raises at about
  // 0, 0.5 and 1.5 s. Answering every time would be over a thousand a second.
  EXPECT_GE(fighter.raises(), 2);
  EXPECT_LE(fighter.raises(), 8);
}

}  // namespace
}  // namespace orv::test
