// The ticker window's handling, the context menu and About, in-process.
#include <gtest/gtest.h>

#include "dialogs/appearance.hpp"
#include "support/ticker_fixture.hpp"
#include "support/wait.hpp"
#include "util/capabilities.hpp"

namespace orv::test {
namespace {

using Window = TickerTest;

struct MenuEntry {
  std::string type, label, active_bg;
};

std::vector<MenuEntry> entries(tk::Interp& tk, const std::string& menu) {
  std::vector<MenuEntry> out;
  int last = tk.call({menu, "index", "end"}).as_int();
  for (int i = 0; i <= last; ++i) {
    MenuEntry e;
    e.type = tk.call({menu, "type", i}).str();
    if (e.type != "separator") {
      e.label = tk.call({menu, "entrycget", i, "-label"}).str();
      e.active_bg = tk.call({menu, "entrycget", i, "-activebackground"}).str();
    }
    out.push_back(e);
  }
  return out;
}

TEST_F(Window, TheMenuHoldsEveryEntryInOrderWithItsColours) {
  TextTicker& t = make_ticker();
  std::vector<MenuEntry> expected{
      {"command", "📄 Select Text File", "#ff6b6b"},
      {"command", "🖼️  Load Logo", "#ff6b6b"},
      {"cascade", "📋 Content Queue", "#ff6b6b"},
      {"separator", "", ""},
      {"command", "🔤 Font Family", "#4ecdc4"},
      {"command", "📏 Font Size", "#4ecdc4"},
      {"command", "✨ Font Style", "#4ecdc4"},
      {"command", "🎨 Text Color", "#a855f7"},
      {"command", "🎭 Background Color", "#a855f7"},
      {"command", "⚡ Set Scroll Speed", "#ff9500"},
      {"separator", "", ""},
      {"cascade", "📐 Text Direction", "#ffd700"},
      {"cascade", "🎬 Logo Animation", "#00d4aa"},
      {"separator", "", ""},
      {"command", "✨ Transparency Effects", "#00d4aa"},
      {"separator", "", ""},
      {"checkbutton", "🔲 Canvas Border", "#6366f1"},
      {"separator", "", ""},
      {"cascade", "💡 Smart LED Display", "#ff9500"},
      {"separator", "", ""},
      {"command", "ℹ️  About", "#10b981"},
  };
  auto got = entries(*tk, t.menu);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].type, expected[i].type) << i;
    EXPECT_EQ(got[i].label, expected[i].label) << i;
    EXPECT_EQ(got[i].active_bg, expected[i].active_bg) << i;
  }
  struct Option {
    const char* name;
    const char* value;
  };
  for (const Option& o :
       {Option{"-background", "#0a0a0a"}, Option{"-foreground", "#ffffff"}, Option{"-activebackground", "#ff6b6b"},
        Option{"-activeforeground", "#ffffff"}, Option{"-selectcolor", "#4ecdc4"}, Option{"-borderwidth", "3"},
        Option{"-relief", "raised"}, Option{"-activeborderwidth", "2"}, Option{"-tearoff", "0"}})
    EXPECT_EQ(cget(t.menu, o.name), o.value) << o.name;
  EXPECT_EQ(cget(t.menu, "-font"), "{Segoe UI} 11 bold");

  auto direction = entries(*tk, t.menu + ".direction");
  ASSERT_EQ(direction.size(), 4u);
  EXPECT_EQ(direction[0].label, "⬅️  Left");
  EXPECT_EQ(direction[3].label, "⬇️  Down");
  EXPECT_EQ(cget(t.menu + ".direction", "-activeforeground"), "#000000");
  EXPECT_EQ(cget(t.menu + ".direction", "-font"), "{Segoe UI} 10 bold");
  auto logo = entries(*tk, t.menu + ".logo");
  ASSERT_EQ(logo.size(), 7u);
  EXPECT_EQ(logo[0].type, "checkbutton");
  EXPECT_EQ(logo[6].label, "⏱️  Set Animation Interval");
  auto led = entries(*tk, t.menu + ".led");
  ASSERT_EQ(led.size(), 7u);
  EXPECT_EQ(led[6].label, "⚙️  LED Settings");
  EXPECT_EQ(led[6].active_bg, "#ff9500");
  auto queue = entries(*tk, t.menu + ".queue");
  std::vector<std::string> queue_labels;
  queue_labels.reserve(queue.size());
  for (const auto& e : queue) queue_labels.push_back(e.label);
  EXPECT_EQ(queue_labels, (std::vector<std::string>{"Add Text with Icon…", "Add Image…", "Add Report…", "Add Marker…",
                                                    "", "Show Queue…", "Clear Queue"}));
  EXPECT_EQ(queue[5].active_bg, "#ff6b6b");
  EXPECT_EQ(cget(t.menu + ".queue", "-font"), "{Segoe UI} 10 bold");
}

TEST_F(Window, DirectionEntriesTurnTheText) {
  TextTicker& t = make_ticker();
  tk->call({t.menu + ".direction", "invoke", 2});  // Up
  EXPECT_EQ(t.settings().strip.text_direction.text(), "up");
  EXPECT_EQ(itemcget(t.strip().text_id(), "-anchor"), "center");
}

TEST_F(Window, DoubleClickHeightIsOneAndAHalfRoundedDownAndBack) {
  for (auto [settings, normal, expanded] :
       std::vector<std::tuple<std::string, int, int>>{{"", 60, 90}, {R"({"font_size": 31})", 57, 85}}) {
    TextTicker& t = make_ticker(settings);
    tk->call({"wm", "geometry", ".", "+300+200"});
    tk->update();
    t.toggle_expand();
    tk->update();
    EXPECT_EQ(window_height(), expanded);
    EXPECT_EQ(window_x(), 0);
    EXPECT_EQ(window_y(), 200);
    EXPECT_EQ(cget(t.strip().canvas, "-height"), std::to_string(normal));
    t.toggle_expand();
    tk->update();
    EXPECT_EQ(window_height(), normal);
    restart();
  }
}

TEST_F(Window, DragMovesByThePointerDeltaUnclampedAndOnlyWithAPressPoint) {
  TextTicker& t = make_ticker();
  tk->update();
  t.move_window(100, 100);  // no press point: nothing moves
  tk->update();
  EXPECT_EQ(window_x(), 0);
  t.start_move(50, 20);
  t.move_window(10, 60);  // dx -40, dy +40
  tk->update();
  EXPECT_EQ(window_x(), -40);
  EXPECT_EQ(window_y(), 40);
  t.stop_move();
  t.move_window(500, 500);
  tk->update();
  EXPECT_EQ(window_x(), -40);
}

TEST_F(Window, CanvasBorderSwitchesOffAndBackExactly) {
  TextTicker& t = make_ticker();
  int border = 16;  // "🔲 Canvas Border"
  tk->call({t.menu, "invoke", border});
  EXPECT_FALSE(t.settings().strip.canvas_border_enabled);
  EXPECT_EQ(cget(t.strip().canvas, "-highlightthickness"), "0");
  EXPECT_EQ(cget(t.strip().canvas, "-relief"), "flat");
  tk->call({t.menu, "invoke", border});
  EXPECT_TRUE(t.settings().strip.canvas_border_enabled);
  EXPECT_EQ(cget(t.strip().canvas, "-highlightthickness"), "2");
  EXPECT_EQ(cget(t.strip().canvas, "-highlightbackground"), "#4a4a4a");
  EXPECT_EQ(cget(t.strip().canvas, "-highlightcolor"), "#6a6a6a");
  EXPECT_EQ(cget(t.strip().canvas, "-relief"), "raised");
}

TEST_F(Window, AboutOpensAnIndependentBandedWindowEachTime) {
  TextTicker& t = make_ticker();
  t.show_about();
  t.show_about();
  auto abouts = toplevels_titled("ℹ️  About - Orvanta");
  ASSERT_EQ(abouts.size(), 2u);
  const std::string& w = abouts[0];
  tk->update();
  EXPECT_EQ(tk->call({"wm", "transient", w}).str(), ".");
  EXPECT_EQ(cget(w + ".band", "-background"), "#10b981");
  EXPECT_EQ(cget(w + ".band.title", "-text"), "ℹ️  ORVANTA");
  EXPECT_EQ(cget(w + ".band.version", "-text"), "Version: 6.8.15");
  std::string info = cget(w + ".content.info", "-text");
  EXPECT_NE(info.find("Developed By: "), std::string::npos);
  EXPECT_NE(info.find("📧 Email: team@example.com\n         support@example.com"), std::string::npos);
  EXPECT_NE(info.find("📱 Phone: "), std::string::npos);
  EXPECT_EQ(cget(w + ".buttons.close", "-text"), "✓ CLOSE");
  // The button closes its own window only; Escape closes the other.
  tk->call({w + ".buttons.close", "invoke"});
  EXPECT_FALSE(window_exists(w));
  EXPECT_TRUE(window_exists(abouts[1]));
  tk->call({"focus", "-force", abouts[1]});
  tk->call({"event", "generate", abouts[1], "<Escape>"});
  EXPECT_FALSE(window_exists(abouts[1]));
  EXPECT_FALSE(root_destroyed());
}

TEST_F(Window, ActivationComesForwardOnlyForTheExactWord) {
  TextTicker& t = make_ticker();
  tk->update();
  tk->call({"wm", "withdraw", "."});
  tk->update();
  t.handle_ipc_message("activate_window");
  tk->update();
  EXPECT_EQ(tk->call({"wm", "state", "."}).str(), "withdrawn");
  t.handle_ipc_message("ACTIVATE_WINDOW");
  tk->update();
  EXPECT_EQ(tk->call({"wm", "state", "."}).str(), "normal");
}

// Each release of a drag with the blur on refreshes the blurred background
// once, 100 ms later: a second release does not cancel the first one's
// refresh, a release with the blur off schedules none, and a refresh still
// pending when the ticker goes never runs.
TEST_F(Window, ReleasingADragWithBlurOnSchedulesOneRefreshPerRelease) {
  struct KeepCapabilities {
    Capabilities saved = capabilities();
    ~KeepCapabilities() { capabilities() = saved; }
  } keep;
  capabilities().WINDOWS_API_AVAILABLE = true;
  TextTicker& t = make_ticker(R"({"gaussian_blur_enabled": true})");
  ASSERT_TRUE(pump_until([&] { return t.effects().blur_background_id().has_value(); }));
  pump(300);  // whatever the start-up scheduled has run
  int refreshes = 0;
  t.effects().capture_attempt = [&](int, int, int w, int h) {
    ++refreshes;
    return std::optional(images::Rgb{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 128)});
  };

  t.start_move(1, 1);
  t.stop_move();
  t.start_move(1, 1);
  t.stop_move();
  EXPECT_EQ(refreshes, 0);  // not at the release itself
  EXPECT_TRUE(pump_until([&] { return refreshes >= 2; }, 2000));
  pump(300);
  EXPECT_EQ(refreshes, 2);

  t.settings().effects.gaussian_blur_enabled = false;
  t.start_move(1, 1);
  t.stop_move();
  pump(300);
  EXPECT_EQ(refreshes, 2);

  t.settings().effects.gaussian_blur_enabled = true;
  t.start_move(1, 1);
  t.stop_move();
  ticker.reset();
  pump(300);
  EXPECT_EQ(refreshes, 2);
}

}  // namespace
}  // namespace orv::test

#include <thread>

#include "app/startup.hpp"

namespace orv::test {
namespace {

TEST_F(Window, MessagesFromTheListenerThreadReachTheTickerOnlyOnceItExists) {
  TextTicker& t = make_ticker();
  tk->update();
  tk->call({"wm", "withdraw", "."});
  tk->update();
  // While the ticker is being built (not yet registered), messages are dropped.
  std::thread([] { on_ipc_message("ACTIVATE_WINDOW"); }).join();
  pump(100);
  EXPECT_EQ(tk->call({"wm", "state", "."}).str(), "withdrawn");
  set_ipc_target(&t);
  std::thread([] { on_ipc_message("ACTIVATE_WINDOW"); }).join();
  EXPECT_TRUE(pump_until([&] { return tk->call({"wm", "state", "."}).str() == "normal"; }, 1000));
  set_ipc_target(nullptr);
}

}  // namespace
}  // namespace orv::test

#include <X11/Xlib.h>

#include "support/xdo.hpp"

namespace orv::test {
namespace {

// Where a widget stands on the screen: x, y, width, height.
struct Box {
  int x, y, w, h;
};
Box box_of(tk::Interp& tk, const std::string& path) {
  auto get = [&](const char* what) { return tk.call({"winfo", what, path}).as_int(); };
  return {get("rootx"), get("rooty"), get("width"), get("height")};
}

TEST_F(Window, AboutShowsAllItsTextCentredAndCannotBeResized) {
  TextTicker& t = make_ticker();
  t.show_about();
  const std::string w = toplevels_titled("ℹ️  About - Orvanta").at(0);
  tk->update();
  const Box win = box_of(*tk, w);
  // At least its designed size, grown to what the text needs, centred.
  EXPECT_GE(win.w, 550);
  EXPECT_GE(win.h, 350);
  EXPECT_EQ(win.x, screen_width() / 2 - win.w / 2);
  EXPECT_EQ(win.y, tk->screen_height() / 2 - win.h / 2);
  EXPECT_EQ(tk->call({"wm", "resizable", w}).str(), "0 0");
  // Every label and the button is drawn whole, inside the window: none is
  // given less room than it asks for, none reaches past the window's edges.
  for (const std::string part : {".band.title", ".band.version", ".content.info", ".buttons.close"}) {
    SCOPED_TRACE(part);
    const std::string p = w + part;
    const Box b = box_of(*tk, p);
    EXPECT_GE(b.w, tk->call({"winfo", "reqwidth", p}).as_int());
    EXPECT_GE(b.h, tk->call({"winfo", "reqheight", p}).as_int());
    EXPECT_GE(b.x, win.x);
    EXPECT_GE(b.y, win.y);
    EXPECT_LE(b.x + b.w, win.x + win.w);
    EXPECT_LE(b.y + b.h, win.y + win.h);
  }
  // And the contact block's first and last lines are on the screen: the
  // label's teal text reaches into its top and bottom rows of text.
  const Box info = box_of(*tk, w + ".content.info");
  const int line = info.h / 10;
  Screenshot shot;
  auto teal = [](Pixel p) { return near(p, Pixel{0x4e, 0xcd, 0xc4}, 40); };
  EXPECT_GT(shot.count(info.x, info.y, info.x + info.w, info.y + line, teal), 20) << "Developed By";
  EXPECT_GT(shot.count(info.x, info.y + info.h - line, info.x + info.w, info.y + info.h, teal), 20) << "Phone";
}

// The check entries of the menu and its cascades, posted on the screen: a
// ticked entry shows a mark in its indicator's place that stands out from
// the entry's background, plain or highlighted; an unticked one shows none.
struct CheckEntry {
  const char* menu;  // below the main menu's path
  int index;
  const char* variable;
  const char* active_bg;
};

TEST_F(Window, EveryCheckEntryShowsItsMarkOnTheDarkMenuAndWhenHighlighted) {
  TextTicker& t = make_ticker();
  const CheckEntry entries[] = {
      {"", 16, "::orvanta::canvas_border_var", "#6366f1"},
      {".logo", 0, "::orvanta::logo_anim_var", "#00d4aa"},
      {".led", 0, "::orvanta::led_enabled_var", "#ff9500"},
  };
  auto rgb = [&](const char* colour) {
    auto c = tk->call({"winfo", "rgb", ".", colour}).elements();
    return Pixel{c[0].as_int() >> 8, c[1].as_int() >> 8, c[2].as_int() >> 8};
  };
  for (const CheckEntry& e : entries) {
    const std::string m = t.menu + e.menu;
    for (bool ticked : {true, false}) {
      for (bool highlighted : {false, true}) {
        SCOPED_TRACE(m + (ticked ? " ticked" : " unticked") + (highlighted ? ", highlighted" : ""));
        tk->call({"set", e.variable, tk::Obj::boolean(ticked)});
        tk->call({m, "post", 100, 100});
        tk->call({m, "activate", highlighted ? tk::Obj(e.index) : tk::Obj("none")});
        tk->update();
        const int border = tk->call({m, "cget", "-borderwidth"}).as_int();
        const int top = 100 + tk->call({m, "yposition", e.index}).as_int();
        const int bottom = 100 + tk->call({m, "yposition", e.index + 1}).as_int();
        const int height = bottom - top;
        // The indicator's square at the entry's left, inside the entry's
        // own raised edge when highlighted.
        const int x0 = 100 + border + 3, x1 = 100 + border + height - 3;
        const Pixel bg = rgb(highlighted ? e.active_bg : "#0a0a0a");
        // A busy server may show the menu's previous picture for a moment:
        // read the screen until it shows what is expected or time runs out.
        int mark = -1;
        auto settled = [&] {
          Screenshot shot;
          mark = shot.count(x0, top + 3, x1, bottom - 3, [&](Pixel p) { return !near(p, bg, 60); });
          return ticked ? mark > 10 : mark == 0;
        };
        orv::test::wait_until(settled, std::chrono::seconds(10), [&] { tk->update(); });
        if (ticked)
          EXPECT_GT(mark, 10);
        else
          EXPECT_EQ(mark, 0);
        tk->call({m, "unpost"});
        tk->update();
      }
    }
  }
}

// The X focus as seen by another client of the display.
class OtherClient {
 public:
  OtherClient() : d_(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (window_) XDestroyWindow(d_, window_);
    XCloseDisplay(d_);
  }
  void focus_pointer_root() {
    XSetInputFocus(d_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(d_, False);
  }
  // A window of its own, shown and given the focus.
  void focus_own_window() {
    window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 600, 400, 100, 100, 0, 0, 0);
    XSetWindowAttributes a;
    a.override_redirect = True;
    XChangeWindowAttributes(d_, window_, CWOverrideRedirect, &a);
    XMapWindow(d_, window_);
    XSync(d_, False);
    XSetInputFocus(d_, window_, RevertToParent, CurrentTime);
    XSync(d_, False);
  }
  unsigned long own_window() const { return window_; }

 private:
  Display* d_;
  ::Window window_ = 0;
};

unsigned long frame_of(tk::Interp& tk, const std::string& w) {
  tk.update_idletasks();
  return toplevel_of(std::stoul(tk.call({"winfo", "id", w}).str(), nullptr, 16));
}

TEST_F(Window, TheFocusFallingToNowhereGoesBackToTheDialogThatHadItOrToTheStrip) {
  TextTicker& t = make_ticker();
  const unsigned long strip = frame_of(*tk, t.strip().root);
  ASSERT_TRUE(pump_until([&] { return focused_toplevel() == strip; })) << "the strip takes the focus at the start";
  t.show_about();
  const std::string about = toplevels_titled("ℹ️  About - Orvanta").at(0);
  const unsigned long dialog = frame_of(*tk, about);
  ASSERT_TRUE(pump_until([&] { return focused_toplevel() == dialog; }));

  // Thrown to PointerRoot (as Tk's own focus handling does without a window
  // manager): back to the dialog, which is still shown.
  OtherClient other;
  other.focus_pointer_root();
  EXPECT_TRUE(pump_until([&] { return focused_toplevel() == dialog; }));

  // Given to a real window, it stays there.
  other.focus_own_window();
  EXPECT_TRUE(pump_until([&] { return focused_toplevel() == other.own_window(); }));
  pump(200);
  EXPECT_EQ(focused_toplevel(), other.own_window());

  // The dialog that has it closes: the strip takes it.
  tk->call({"focus", "-force", about});
  ASSERT_TRUE(pump_until([&] { return focused_toplevel() == dialog; }));
  tk->call({"destroy", about});
  EXPECT_TRUE(pump_until([&] { return focused_toplevel() == strip; }));
}

// Handed back to a dialog, the focus returns to the widget inside it that had
// it (the font list, which the keys work), not to the dialog's own window.
TEST_F(Window, TheFocusHandedBackToADialogReachesTheWidgetThatHadIt) {
  TextTicker& t = make_ticker();
  ASSERT_TRUE(pump_until([&] { return focused_toplevel() == frame_of(*tk, t.strip().root); }));
  t.select_font();
  const std::string w = toplevels_titled(appearance::kFamilyDialogTitle).at(0);
  const unsigned long dialog = frame_of(*tk, w);
  ASSERT_TRUE(pump_until([&] { return focused_toplevel() == dialog; }));
  const std::string inside = tk->call({"focus"}).str();
  ASSERT_NE(inside.rfind(w + ".", 0), std::string::npos) << inside;

  OtherClient other;
  other.focus_pointer_root();
  ASSERT_TRUE(pump_until([&] { return focused_toplevel() == dialog; }));
  EXPECT_TRUE(pump_until([&] { return tk->call({"focus"}).str() == inside; })) << tk->call({"focus"}).str();
  pump(100);
  EXPECT_EQ(tk->call({"focus"}).str(), inside);
}

}  // namespace
}  // namespace orv::test
