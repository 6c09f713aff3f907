// The keyboard focus around the dialogs that the menu opens, with the built
// program on a display without a window manager: every dialog holds the X
// focus once the menu is gone, however often it is opened, so that Escape
// reaches the dialog and not the strip under the pointer; a dialog that
// closes gives the focus back to the strip, whose menu then works with the
// keys and which Escape closes without a click.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dialogs/appearance.hpp"
#include "support/e2e.hpp"
#include "support/wait.hpp"
#include "tk/timer.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

// Where the strip is pointed at: away from the menu and every dialog.
constexpr int kStripX = 1100;
constexpr int kStripY = 30;

// The entries of the context menu that open dialogs, by index.
constexpr int kSelectTextFile = 0;
constexpr int kFontFamily = 4;
constexpr int kFontSize = 5;
constexpr int kFontStyle = 6;
constexpr int kTextColor = 7;
constexpr int kScrollSpeed = 9;
constexpr int kLogoCascade = 12;
constexpr int kEffects = 14;
constexpr int kLedCascade = 18;
constexpr int kAbout = 20;

using Places = std::map<std::string, WidgetRect>;

bool menu_bg(Pixel p) { return p == Pixel{0x0a, 0x0a, 0x0a}; }

// Right-clicks the strip and waits for the menu.
void post_menu() {
  const auto& main = menu_layout(".menu");
  click(200, 30, 3);
  ASSERT_TRUE(wait_until([&] { return Screenshot().count(210, 100, 200 + main.width - 10, 110, menu_bg) > 100; }, 5s))
      << "the menu did not open";
}

void choose(int entry) {
  ASSERT_NO_FATAL_FAILURE(post_menu());
  click(240, 30 + menu_layout(".menu").center_y[entry]);
}

// Opens a cascade with a click on its entry in the menu, then clicks the
// cascade's entry `entry`.
void choose_in_cascade(int cascade, const std::string& path, int entry) {
  ASSERT_NO_FATAL_FAILURE(post_menu());
  const auto& main = menu_layout(".menu");
  const int y = 30 + main.center_y[cascade];
  click(240, y);
  const int right = 200 + main.width;
  // The cascade's top edge: the first row beside its entry that is not the
  // black of the screen behind.
  int top = -1;
  ASSERT_TRUE(wait_until(
      [&] {
        Screenshot shot;
        for (int row = y - 40; row < y + 10 && top < 0; ++row)
          if (!(shot.at(right + 30, row) == Pixel{0, 0, 0})) top = row;
        return top >= 0 && shot.count(right + 5, y + 25, right + 60, y + 35, menu_bg) > 100;
      },
      5s))
      << "the cascade did not open";
  click(right + 40, top + menu_layout(path).center_y[entry]);
}

// pred holds at every look for the whole of `span`.
bool stays(const std::function<bool()>& pred, std::chrono::milliseconds span) {
  return !wait_until([&] { return !pred(); }, span);
}

// Widget places inside the windows, measured on the same windows built in
// this process.
Places banded(void (TextTicker::*open)(), const std::vector<std::string>& widgets, const std::string& title) {
  return measure_window(
      [&](TextTicker& t) {
        (t.*open)();
        return toplevel_titled(t.strip().tk, title);
      },
      widgets);
}

// A number prompt waits for its answer: it is measured from inside its wait,
// and closed there.
Places prompt_buttons(const std::string& title, const std::function<void(TextTicker&)>& ask) {
  ensure_display();
  TempDir dir;
  tk::Interp tk;
  TextTicker t(tk, TickerOptions{dir / "settings.txt", nullptr});
  Places out;
  tk::Timer measure;
  measure.start(0, [&] {
    const std::string w = toplevel_titled(tk, title);
    auto get = [&](const char* what, const std::string& p) { return tk.call({"winfo", what, p}).as_int(); };
    for (const std::string name : {".buttons.ok", ".buttons.cancel"}) {
      const std::string p = w + name;
      out[name] = {get("rootx", p) - get("rootx", w), get("rooty", p) - get("rooty", w), get("width", p),
                   get("height", p)};
    }
    tk.call({"destroy", w});
  });
  ask(t);
  return out;
}

void click_in(const WindowInfo& w, const WidgetRect& r) { click(w.x + r.center_x(), w.y + r.center_y()); }

// Points at a button, waits until it shows itself active (its background
// changes, so the program has seen the pointer come), and clicks it, as a
// person would.
void press_button(const WindowInfo& w, const WidgetRect& r) {
  const int x = w.x + r.x + 5, y = w.y + r.center_y();  // inside the edge, beside the text
  const Pixel idle = Screenshot().at(x, y);
  xdo({"mousemove", std::to_string(w.x + r.center_x()), std::to_string(y)});
  ASSERT_TRUE(wait_until([&] { return !(Screenshot().at(x, y) == idle); }, 5s)) << "the button never became active";
  xdo({"click", "1"});
}

// Escape with the pointer over the strip: it must reach the dialog.
void escape_over_strip() {
  xdo({"mousemove", std::to_string(kStripX), std::to_string(kStripY)});
  press_key("Escape");
}

// How one opening of a dialog ends. `measure` (where given) runs before the
// program starts: it builds the same window in this process.
struct Closer {
  std::string name;
  std::function<Places()> measure;
  std::function<void(const WindowInfo& dialog, const Places& at)> close;
};

Closer by_escape() {
  return {"Escape", nullptr, [](const WindowInfo&, const Places&) { escape_over_strip(); }};
}

Closer by_button(const std::string& name, const std::function<WidgetRect()>& measure) {
  return {name,
          [measure] {
            return Places{{"button", measure()}};
          },
          [](const WindowInfo& w, const Places& at) { press_button(w, at.at("button")); }};
}

struct Dialog {
  std::string name;
  std::string title;
  std::function<void()> open;
  std::vector<Closer> closers;  // one per opening, in turn
};

std::ostream& operator<<(std::ostream& os, const Dialog& d) { return os << d.name; }

std::function<WidgetRect()> in_window(void (TextTicker::*open)(), const std::string& title, const char* widget) {
  return [=] { return banded(open, {widget}, title).at(widget); };
}

std::function<WidgetRect()> in_effects(const char* widget) {
  return [=] {
    return measure_window(
               [](TextTicker& t) {
                 t.effects().show_transparency_menu();
                 return toplevel_titled(t.strip().tk, "✨ Transparency & Visual Effects");
               },
               {widget})
        .at(widget);
  };
}

std::vector<Closer> prompt_closers(const std::string& title, const std::function<void(TextTicker&)>& ask) {
  auto button = [=](const char* name) {
    return std::function<WidgetRect()>([=] { return prompt_buttons(title, ask).at(name); });
  };
  return {by_escape(), by_button("Cancel", button(".buttons.cancel")), by_button("OK", button(".buttons.ok"))};
}

// The LED setup dialogs have no key bindings: Escape over the strip does
// nothing at all there. They close when a setting is saved, after the box
// that confirms it, which takes the focus too.
Closer by_saving_an_address() {
  return {"Save",
          [] {
            return measure_window(
                [](TextTicker& t) {
                  t.led().setup_network_led();
                  return toplevel_titled(t.strip().tk, "Setup Network LED");
                },
                {".ip", ".save"});
          },
          [](const WindowInfo& w, const Places& at) {
            escape_over_strip();
            EXPECT_TRUE(stays([] { return window_mapped("Setup Network LED"); }, 300ms)) << "Escape closed it";
            click_in(w, at.at(".ip"));
            type_text("127.0.0.1");
            // The typed address shows, dark on the entry's white.
            const WidgetRect ip = at.at(".ip");
            ASSERT_TRUE(wait_until(
                [&] {
                  return Screenshot().count(w.x + ip.x + 3, w.y + ip.y + 3, w.x + ip.x + ip.width - 3,
                                            w.y + ip.y + ip.height - 3, [](Pixel p) { return p.r < 100; }) > 30;
                },
                5s))
                << "the address was not typed in";
            ASSERT_NO_FATAL_FAILURE(press_button(w, at.at(".save")));
            auto box = wait_for_window("Success");
            ASSERT_TRUE(box) << "no confirmation";
            ASSERT_TRUE(wait_until([&] { return focused_toplevel() == box->id; }, 3s)) << "the box lacks the focus";
            escape_over_strip();  // closes the box as its OK does
          }};
}

const std::vector<Dialog>& dialogs() {
  static const std::vector<Dialog> all{
      {"FontFamily",
       appearance::kFamilyDialogTitle,
       [] { choose(kFontFamily); },
       {by_escape(),
        by_button("CANCEL", in_window(&TextTicker::select_font, appearance::kFamilyDialogTitle, ".buttons.cancel")),
        by_button("APPLY", in_window(&TextTicker::select_font, appearance::kFamilyDialogTitle, ".buttons.apply"))}},
      {"FontStyle",
       appearance::kStyleDialogTitle,
       [] { choose(kFontStyle); },
       {by_escape(),
        by_button("CANCEL",
                  in_window(&TextTicker::select_font_style, appearance::kStyleDialogTitle, ".buttons.cancel")),
        by_button("APPLY",
                  in_window(&TextTicker::select_font_style, appearance::kStyleDialogTitle, ".buttons.apply"))}},
      {"FontSize", "Font Size", [] { choose(kFontSize); },
       prompt_closers("Font Size", [](TextTicker& t) { t.set_font_size(); })},
      {"ScrollSpeed", "Scroll Speed", [] { choose(kScrollSpeed); },
       prompt_closers("Scroll Speed", [](TextTicker& t) { t.set_scroll_speed(); })},
      {"AnimationInterval", "Animation Interval", [] { choose_in_cascade(kLogoCascade, ".menu.logo", 6); },
       prompt_closers("Animation Interval", [](TextTicker& t) { t.logo().set_logo_animation_interval(); })},
      {"Effects",
       "✨ Transparency & Visual Effects",
       [] { choose(kEffects); },
       {by_escape(), by_button("CLOSE", in_effects(".buttons.close")),
        by_button("APPLY", in_effects(".buttons.apply"))}},
      {"About",
       "ℹ️  About - Orvanta",
       [] { choose(kAbout); },
       {by_escape(),
        by_button("CLOSE", in_window(&TextTicker::show_about, "ℹ️  About - Orvanta", ".buttons.close")),
        by_escape()}},
      // The toolkit's own dialogs, which Escape cancels.
      {"TextColor", "Choose Text Color", [] { choose(kTextColor); }, {by_escape(), by_escape(), by_escape()}},
      {"TextFile", "Open", [] { choose(kSelectTextFile); }, {by_escape(), by_escape(), by_escape()}},
      {"NetworkLed",
       "Setup Network LED",
       [] { choose_in_cascade(kLedCascade, ".menu.led", 3); },
       {by_saving_an_address(), by_saving_an_address(), by_saving_an_address()}},
  };
  return all;
}

class MenuDialogFocus : public ::testing::TestWithParam<Dialog> {};

TEST_P(MenuDialogFocus, HeldAtEveryOpeningAndGivenBackToTheStrip) {
  const Dialog& d = GetParam();
  menu_layout(".menu");
  std::vector<Places> at;
  for (const Closer& c : d.closers) at.push_back(c.measure ? c.measure() : Places{});
  RunningTicker t;
  for (size_t round = 0; round < d.closers.size(); ++round) {
    const Closer& c = d.closers[round];
    SCOPED_TRACE("opening " + std::to_string(round + 1) + ", closed by " + c.name);
    ASSERT_NO_FATAL_FAILURE(d.open());
    auto w = wait_for_window(d.title);
    ASSERT_TRUE(w) << "no dialog";
    // The dialog holds the focus after the menu has been torn down.
    ASSERT_TRUE(wait_until([&] { return focused_toplevel() == w->id; }, 3s)) << "the dialog never got the focus";
    EXPECT_TRUE(stays([&] { return focused_toplevel() == w->id; }, 300ms)) << "the dialog lost the focus";
    ASSERT_NO_FATAL_FAILURE(c.close(*w, at[round]));
    ASSERT_TRUE(wait_until([&] { return !window_mapped(d.title); }, 3s)) << "the dialog stayed open";
    ASSERT_TRUE(t.proc->running()) << "the key reached the strip, which closed";
    EXPECT_TRUE(wait_until([&] { return focused_toplevel() == t.window.id; }, 3s)) << "the strip did not get it back";
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, MenuDialogFocus, ::testing::ValuesIn(dialogs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orv::test

namespace orv::test {
namespace {

TEST(StripFocus, AfterADialogTheMenuWorksWithTheKeysAndEscapeClosesTheStripWithoutAClick) {
  const auto close = measure_window(
      [](TextTicker& t) {
        t.show_about();
        return toplevel_titled(t.strip().tk, "ℹ️  About - Orvanta");
      },
      {".buttons.close"});
  menu_layout(".menu");
  RunningTicker t(R"({"text_content": "keys"})");
  ASSERT_NO_FATAL_FAILURE(choose(kAbout));
  auto about = wait_for_window("ℹ️  About - Orvanta");
  ASSERT_TRUE(about);
  ASSERT_NO_FATAL_FAILURE(press_button(*about, close.at(".buttons.close")));
  ASSERT_TRUE(wait_until([] { return !window_mapped("ℹ️  About - Orvanta"); }, 3s));

  // The menu, worked with the keys alone: Up reaches the first entry, Up
  // again wraps round to the last, About, and Return opens it.
  ASSERT_NO_FATAL_FAILURE(post_menu());
  press_key("Up");
  press_key("Up");
  press_key("Return");
  about = wait_for_window("ℹ️  About - Orvanta");
  ASSERT_TRUE(about) << "the menu ignored the keys";
  ASSERT_TRUE(wait_until([&] { return focused_toplevel() == about->id; }, 3s));
  escape_over_strip();
  ASSERT_TRUE(wait_until([] { return !window_mapped("ℹ️  About - Orvanta"); }, 3s));
  ASSERT_TRUE(t.proc->running());

  // Escape, without a click first, saves and closes the strip.
  ASSERT_TRUE(wait_until([&] { return focused_toplevel() == t.window.id; }, 3s));
  escape_over_strip();
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(nlohmann::json::parse(t.app.read_settings())["text_content"], "keys");
}

}  // namespace
}  // namespace orv::test
