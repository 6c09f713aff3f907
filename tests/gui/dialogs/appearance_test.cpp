// Font family, size and style, text and background colour, scroll speed,
// in-process: the list dialogs are real Tk windows, the modal questions are
// answered by the test.
#include <gtest/gtest.h>

#include "dialogs/appearance.hpp"
#include "dialogs/tk_questions.hpp"
#include "settings/settings_codec.hpp"
#include "support/pictures.hpp"
#include "support/ticker_fixture.hpp"
#include "ticker/layout_rules.hpp"

namespace orv::test {
namespace {

using Appearance = TickerTest;

enum class Kind { Family, Style };

// Tk path names, not handles: list is a child path of window, so both go stale once the dialog is
// destroyed.
struct Opened {
  std::string window, list;
};

// Drives the two list dialogs as real windows: open() brings one up and returns its paths, and the
// tests then work its widgets through Tcl commands.
class ListDialogs : public TickerTest {
 protected:
  // The ticker, once it has taken the keyboard focus it takes at start.
  TextTicker& ready(const std::string& settings = "") {
    TextTicker& t = make_ticker(settings);
    // The ticker's own grab of the focus has to be over before a dialog opens; coming later, it
    // could take the focus away from the drop-down that open() waits for.
    pump(100);
    return t;
  }
  // Opens a list dialog and waits until its drop-down has the keyboard focus.
  Opened open(Kind kind) {
    const char* title = kind == Kind::Family ? appearance::kFamilyDialogTitle : appearance::kStyleDialogTitle;
    Opened o;
    o.window =
        open_toplevel(title, [&] { kind == Kind::Family ? ticker->select_font() : ticker->select_font_style(); });
    // The drop-down is found by its fixed place in the widget tree, so renaming content or choice
    // in the dialog breaks every test that uses open().
    o.list = o.window + ".content.choice";
    // Tk delivers generated key events to the window that has the focus, so a test that sends
    // Return or Escape depends on this wait. A timeout is recorded as a failure, but the paths are
    // still returned.
    EXPECT_TRUE(pump_until([&] { return tk->call({"focus"}).str() == o.list; }))
        << "focus: " << tk->call({"focus"}).str();
    return o;
  }
  // With only an option and no value, ttk::style configure and ttk::style map both act as queries,
  // so one helper serves both verbs. It reads from the theme in use at that moment.
  std::string style_value(const char* verb, const char* option) {
    return tk->call({"ttk::style", verb, "TCombobox", option}).str();
  }
  // Counts the Tcl commands matching ::orvanta::cmd*. Comparing the count before and after a
  // dialog shows whether its callbacks were removed along with it.
  size_t our_commands() { return tk->call({"info", "commands", "::orvanta::cmd*"}).elements().size(); }
};

TEST_F(ListDialogs, FamilyDialogShowsAFamilyOutsideTheListAndApplyKeepsIt) {
  // Not in the list, and a string that would do harm if it were ever evaluated.
  const std::string marker = (dir / "evaluated").string();
  // The brackets would run touch if Tcl substituted the string, and the unmatched brace would
  // break a list built by plain joining. The marker file is the evidence: it exists only if the
  // command ran.
  const std::string family = "[exec touch " + marker + "] {Mono";
  TextTicker& t = ready("{\"font_family\": " + settings::quote(family) + "}");
  Opened d = open(Kind::Family);

  tk->update();
  // The window is centred on the screen: half of 500 and half of 250 are taken from the screen's
  // midpoint. On a 1920x1080 screen that gives 500x250+710+415.
  const int W = screen_width(), H = tk->screen_height();
  EXPECT_EQ(tk->call({"wm", "geometry", d.window}).str(),
            "500x250+" + std::to_string(W / 2 - 250) + "+" + std::to_string(H / 2 - 125));
  EXPECT_EQ(tk->call({"winfo", "class", d.list}).str(), "TCombobox");
  EXPECT_EQ(cget(d.list, "-state"), "readonly");
  EXPECT_EQ(cget(d.list, "-width"), "45");
  // A readonly drop-down still shows a value that is missing from its list, so the loaded family
  // is not replaced by a listed one.
  EXPECT_EQ(tk->call({d.list, "get"}).str(), family);
  auto values = tk->call({d.list, "cget", "-values"}).elements();
  // Fatal on a mismatch, because the next checks index up to 51.
  ASSERT_EQ(values.size(), 52u);
  EXPECT_EQ(values[0].str(), "Arial");
  EXPECT_EQ(values[29].str(), "Jameel Noori Nastaleeq");
  EXPECT_EQ(values[51].str(), "MS Serif");
  // The drop-down fills the content area's width.
  EXPECT_EQ(tk->call({"winfo", "width", d.list}).as_int(), 500 - 2 * 20);
  EXPECT_EQ(cget(d.window + ".band", "-background"), "#4ecdc4");
  EXPECT_EQ(cget(d.window + ".band.title", "-text"), "🔤 SELECT FONT FAMILY");
  EXPECT_EQ(cget(d.window + ".content.label", "-text"), "Choose Font:");
  EXPECT_EQ(cget(d.window + ".content.label", "-foreground"), "#4ecdc4");
  EXPECT_EQ(tk->call({"wm", "transient", d.window}).str(), ".");

  // invoke runs the button's command as a click would, without needing pointer events.
  tk->call({d.window + ".buttons.apply", "invoke"});
  EXPECT_FALSE(window_exists(d.window));
  EXPECT_EQ(t.settings().strip.font_family, family);
  // The item's font is a Tcl list of family, size and style. Getting the family back whole from
  // element 0 shows it was quoted as one element, despite its spaces, brackets and brace.
  EXPECT_EQ(tk->call({"lindex", itemcget(t.strip().text_id(), "-font"), 0}).str(), family);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ListDialogs, OpeningEitherDialogSetsTheClamThemeAndTheDropDownStyleInItsAccent) {
  ready();
  struct Expect {
    Kind kind;
    const char* accent;
    const char* select_fg;
  };
  for (const Expect& e : {Expect{Kind::Family, "#4ecdc4", "#0a0a0a"}, Expect{Kind::Style, "#a855f7", "#ffffff"}}) {
    // Goes back to another theme before each dialog. Without this, the second round would find
    // clam still set by the first and prove nothing.
    tk->call({"ttk::style", "theme", "use", "default"});
    Opened d = open(e.kind);
    EXPECT_EQ(tk->call({"ttk::style", "theme", "use"}).str(), "clam");
    EXPECT_EQ(style_value("configure", "-fieldbackground"), "#2d2d44");
    EXPECT_EQ(style_value("configure", "-background"), "#2d2d44");
    EXPECT_EQ(style_value("configure", "-foreground"), "#ffffff");
    EXPECT_EQ(style_value("configure", "-borderwidth"), "2");
    EXPECT_EQ(style_value("configure", "-relief"), "solid");
    EXPECT_EQ(style_value("configure", "-padding"), "8");
    // The braces are Tcl's list quoting: the family has a space and must stay one element beside
    // the size.
    EXPECT_EQ(style_value("configure", "-font"), "{Segoe UI} 11");
    EXPECT_EQ(style_value("map", "-fieldbackground"), "readonly #2d2d44");
    // A style map reads back as a flat list of state and value pairs, so the accent follows the
    // state it applies to.
    EXPECT_EQ(style_value("map", "-selectbackground"), std::string("readonly ") + e.accent);
    EXPECT_EQ(style_value("map", "-selectforeground"), std::string("readonly ") + e.select_fg);
    EXPECT_EQ(style_value("map", "-bordercolor"), std::string("readonly ") + e.accent);
    tk->call({"destroy", d.window});
  }
}

TEST_F(ListDialogs, ApplyAndReturnStoreTheChoiceCancelAndEscapeChangeNothing) {
  TextTicker& t = ready();
  // Taken after the ticker is up, so its own commands are part of the baseline and only what the
  // dialogs leave behind can change the count.
  const size_t commands_at_start = our_commands();
  enum class Way { Apply, Return, Cancel, Escape };
  struct Case {
    Kind kind;
    Way way;
    const char* choice;
    bool stored;
  };
  // One ticker serves all cases, so choices carry over. After Georgia and then Courier are stored,
  // the Impact and Lato cases must both leave Courier; likewise italic must outlast the last two
  // style cases.
  for (const Case& c : std::vector<Case>{
           {Kind::Family, Way::Apply, "Georgia", true},
           {Kind::Family, Way::Return, "Courier", true},
           {Kind::Family, Way::Cancel, "Impact", false},
           {Kind::Family, Way::Escape, "Lato", false},
           {Kind::Style, Way::Apply, "bold italic", true},
           {Kind::Style, Way::Return, "italic", true},
           {Kind::Style, Way::Cancel, "normal", false},
           {Kind::Style, Way::Escape, "bold", false},
       }) {
    SCOPED_TRACE(c.choice);
    // A reference to the live setting, so reading it after the dialog closes shows the new value;
    // before is a copy and keeps the old one.
    std::string& field = c.kind == Kind::Family ? t.settings().strip.font_family : t.settings().strip.font_style;
    const std::string before = field;
    Opened d = open(c.kind);
    // The combobox's set works even in the readonly state, and only changes what the widget shows.
    // The setting must not follow until the dialog is confirmed.
    tk->call({d.list, "set", c.choice});
    switch (c.way) {
      case Way::Apply: tk->call({d.window + ".buttons.apply", "invoke"}); break;
      case Way::Cancel: tk->call({d.window + ".buttons.cancel", "invoke"}); break;
      case Way::Return: tk->call({"event", "generate", d.list, "<Return>"}); break;
      case Way::Escape: tk->call({"event", "generate", d.list, "<Escape>"}); break;
    }
    tk->update();
    EXPECT_FALSE(window_exists(d.window));
    EXPECT_EQ(field, c.stored ? c.choice : before);
    // The text and its shadow are drawn in the font of the fields.
    const std::string font =
        tk::Obj::list({t.settings().strip.font_family, t.settings().strip.font_size, t.settings().strip.font_style})
            .str();
    // Compared as list text, so a style of two words must be a single braced element: Courier at
    // size 24 in bold italic reads Courier 24 {bold italic}.
    EXPECT_EQ(itemcget(t.strip().text_id(), "-font"), font);
    EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-font"), font);
  }
  // Each dialog's command went with its window.
  EXPECT_EQ(our_commands(), commands_at_start);
}

TEST_F(ListDialogs, TwoDialogsOfOneKindEachApplyAndAnEmptyChoiceOnlyCloses) {
  TextTicker& t = ready();
  Opened first = open(Kind::Style);
  Opened second = open(Kind::Style);
  // Were both paths the same, the steps below would act on one window and say nothing about two
  // dialogs side by side.
  ASSERT_NE(first.window, second.window);
  tk->call({second.list, "set", "bold"});
  tk->call({second.window + ".buttons.apply", "invoke"});
  EXPECT_EQ(t.settings().strip.font_style, "bold");
  EXPECT_TRUE(window_exists(first.window));
  EXPECT_EQ(tk->call({first.list, "get"}).str(), "normal");  // what it showed when it opened

  // An empty value is not among the listed styles, so it is put in by script. Apply must then
  // close the window and leave the bold stored by the other dialog.
  tk->call({first.list, "set", ""});
  tk->call({first.window + ".buttons.apply", "invoke"});
  EXPECT_FALSE(window_exists(first.window));
  EXPECT_EQ(t.settings().strip.font_style, "bold");

  // The style dialog's own look.
  Opened d = open(Kind::Style);
  // winfo reports the real size only after Tk has processed the pending layout.
  tk->update();
  EXPECT_EQ(tk->call({"winfo", "width", d.window}).as_int(), 450);
  EXPECT_EQ(tk->call({"winfo", "height", d.window}).as_int(), 220);
  EXPECT_EQ(cget(d.list, "-width"), "40");
  EXPECT_EQ(tk->call({d.list, "cget", "-values"}).str(), "normal bold italic {bold italic}");
  EXPECT_EQ(cget(d.window + ".band.title", "-foreground"), "#ffffff");
  EXPECT_EQ(cget(d.window + ".buttons.apply", "-background"), "#a855f7");
  EXPECT_EQ(cget(d.window + ".buttons.apply", "-activebackground"), "#9333ea");
  EXPECT_EQ(cget(d.window + ".content.label", "-text"), "Choose Style:");
}

TEST_F(ListDialogs, EverythingFitsTheFixedWindowHeight) {
  ready();
  for (Kind kind : {Kind::Family, Kind::Style}) {
    Opened d = open(kind);
    tk->update();
    // winfo y is relative to the parent, so a widget inside content needs content's own offset
    // added before it can be compared with the button row.
    auto y = [&](const std::string& w) { return tk->call({"winfo", "y", w}).as_int(); };
    auto h = [&](const std::string& w) { return tk->call({"winfo", "height", w}).as_int(); };
    const std::string content = d.window + ".content", buttons = d.window + ".buttons";
    EXPECT_TRUE(tk->call({"winfo", "ismapped", d.list}).as_bool());
    // The packer gives a widget less than its requested height when space runs out, which is how a
    // cramped layout would show here.
    EXPECT_GE(h(d.list), tk->call({"winfo", "reqheight", d.list}).as_int());  // not squeezed
    EXPECT_LE(y(content) + y(d.list) + h(d.list), y(buttons));
    EXPECT_LE(y(buttons) + h(buttons), h(d.window));
    tk->call({"destroy", d.window});
  }
}

TEST(ListDialogSpacing, GapsStayAsDesignedWithRoomAndShrinkInProportionWithout) {
  const appearance::Spacing designed;
  // 50 band + 20 label + 30 list + 40 buttons leave 160: room for the 116 designed.
  EXPECT_EQ(appearance::fit_spacing(300, 50, 20, 30, 40).total(), designed.total());
  // The parts take 161, leaving 89, 59, 19 and 1 pixels for gaps designed at 116. Every height
  // therefore forces shrinking, and 162 tests the rounding with a single pixel to share out.
  for (int height : {250, 220, 180, 162}) {
    appearance::Spacing s = appearance::fit_spacing(height, 50, 24, 39, 48);
    EXPECT_LE(50 + 24 + 39 + 48 + s.total(), height) << height;
    EXPECT_GE(s.content_pad, s.label_gap) << height;  // proportions kept
    EXPECT_GE(s.list_ipad, 0) << height;
  }
  // The parts alone exceed 150, so the gaps stop at zero instead of going negative.
  EXPECT_EQ(appearance::fit_spacing(150, 50, 24, 39, 48).total(), 0);
}

TEST_F(Appearance, FontSizeTakesAnyWholeNumberWithinTheLimitButZero) {
  struct Case {
    std::optional<double> answer;
    int size;    // font_size afterwards
    int height;  // the strip's
  };
  // Zero and a cancelled question both leave the default 24. A negative size is Tk's notation for
  // pixels, and the height follows its magnitude: 400 and -400 both give 400 * 1.3 + 20 = 540.
  for (const Case& c : std::vector<Case>{
           {0, 24, 60},             // nothing
           {std::nullopt, 24, 60},  // cancelled
           {100, 100, 150},         // 100 * 1.3 + 20
           {-20, -20, 60},          // 20 pixels: as tall as 20 points
           {-100, -100, 150},       // 100 pixels fit as 100 points do
           {40, 40, 68},
           {400, 400, 540},  // the largest size allowed
           {-400, -400, 540},
       }) {
    TextTicker& t = make_ticker();
    // The scripted answer the next number question receives; an empty optional stands for Cancel.
    questions.numbers = {c.answer};
    t.set_font_size();
    // The tabled height, or more where the font's letters need it (large
    // sizes; on Windows, whose points are larger, from about 100 on).
    const int height = std::max(
        c.height, layout::ticker_height_for(c.size, tk->call({"font", "metrics", t.font(), "-linespace"}).as_int()));
    // Not update(): at the largest size a redraw may outlast the scroll tick,
    // and update() returns only when no tick is due.
    pump_until([&] { return window_height() == height; });
    // Fatal on a mismatch, because the question is taken by index next.
    ASSERT_EQ(questions.asked_numbers.size(), 1u);
    const NumberQuestion& q = questions.asked_numbers[0];
    EXPECT_EQ(q.title, "Font Size");
    EXPECT_EQ(q.prompt, "Enter font size:");
    EXPECT_EQ(q.initial, 24);
    EXPECT_TRUE(q.whole);
    EXPECT_EQ(q.min, -400);
    EXPECT_EQ(q.max, 400);
    // The real prompt refuses sizes the strip cannot be drawn with.
    for (const char* entry : {"50000", "-50000", "401", "-401", "2000000000", "25000"})
      EXPECT_EQ(check_number_entry(entry, q).value, std::nullopt) << entry;
    EXPECT_EQ(check_number_entry("50000", q).warning, "The largest allowed value is 400.");
    // What is tested is whether a value is present, not what it is, so 0 passes here. The prompt
    // accepts zero; it is set_font_size that then leaves the size alone.
    for (const char* entry : {"400", "-400", "0", "24"}) EXPECT_TRUE(check_number_entry(entry, q).value) << entry;
    EXPECT_EQ(t.settings().strip.font_size, c.size);
    EXPECT_EQ(t.strip().height(), height);
    EXPECT_EQ(window_height(), height);
    EXPECT_EQ(tk->call({"lindex", itemcget(t.strip().text_id(), "-font"), 1}).as_int(), c.size);
    // Each case needs a fresh start: the question's initial value is expected to be 24, not the
    // size set by the case before.
    restart();
    questions.asked_numbers.clear();
  }
}

TEST_F(Appearance, ScrollSpeedIsAskedBetweenOneAndAHundred) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 250})");
  // Answers are used in order: the first call is cancelled, the second gets 100.
  questions.numbers = {std::nullopt, 100};
  t.set_scroll_speed();
  // Cancelling must not pull the loaded 250 into the allowed range either.
  EXPECT_EQ(t.settings().strip.scroll_speed, 250);  // cancelled
  t.set_scroll_speed();
  EXPECT_EQ(t.settings().strip.scroll_speed, 100);

  ASSERT_EQ(questions.asked_numbers.size(), 2u);
  const NumberQuestion& q = questions.asked_numbers[0];
  EXPECT_EQ(q.title, "Scroll Speed");
  EXPECT_EQ(q.prompt, "Enter scroll speed (1-100):");
  EXPECT_EQ(q.initial, 250);  // a loaded value outside the bounds is shown...
  EXPECT_TRUE(q.whole);
  EXPECT_EQ(q.min, 1);
  EXPECT_EQ(q.max, 100);
  // ...and the real prompt refuses it, as it refuses these.
  for (const char* entry : {"250", "0", "101", "-5", "2.5", "fast"})
    EXPECT_FALSE(check_number_entry(entry, q).value) << entry;
  for (const char* entry : {"1", "100"}) EXPECT_TRUE(check_number_entry(entry, q).value) << entry;
}

// Each number prompt names its bound for any number beyond it, however many
// digits it has; only what is not a number at all is refused as such.
TEST_F(Appearance, EveryNumberPromptNamesTheBoundForANumberBeyondItHoweverLong) {
  TextTicker& t = make_ticker();
  t.set_font_size();  // each cancelled: the questions are what counts
  t.set_scroll_speed();
  t.logo().set_logo_animation_interval();
  ASSERT_EQ(questions.asked_numbers.size(), 3u);
  // A double ends near 1.8e308, so 400 nines overflow it as well as any built-in integer.
  const std::string huge(400, '9');  // beyond a 64-bit integer and a double
  struct Case {
    size_t prompt;  // font size, scroll speed, animation interval
    std::string entry;
    std::string warning;  // empty: taken
  };
  // The whole-number prompts refuse 1e3 for its notation, although it equals 1000. For the
  // interval, 1e400 overflows a double and 1e-400 underflows to zero, yet each must name the bound
  // on its own side. Padding with zeros or spaces changes nothing: 401 is still too large and 400
  // still taken.
  for (const Case& c : std::vector<Case>{
           {0, "99999999999999999999", "The largest allowed value is 400."},
           {0, "-99999999999999999999", "The smallest allowed value is -400."},
           {0, "2147483648", "The largest allowed value is 400."},
           {0, "+" + huge, "The largest allowed value is 400."},
           {0, "-" + huge, "The smallest allowed value is -400."},
           {0, " 00000000000000000000000000401 ", "The largest allowed value is 400."},
           {0, "401", "The largest allowed value is 400."},
           {0, "-401", "The smallest allowed value is -400."},
           {0, "00000000000000000000000000400", ""},
           {0, "1e3", "Please enter a whole number."},
           {0, "99999999999999999999.5", "Please enter a whole number."},
           {0, "-", "Please enter a whole number."},
           {1, "99999999999999999999", "The largest allowed value is 100."},
           {1, "-99999999999999999999", "The smallest allowed value is 1."},
           {1, huge, "The largest allowed value is 100."},
           {2, "99999999999999999999", "The largest allowed value is 300.0."},
           {2, huge + ".5", "The largest allowed value is 300.0."},
           {2, "1e400", "The largest allowed value is 300.0."},
           {2, "-1e400", "The smallest allowed value is 5.0."},
           {2, "1e-400", "The smallest allowed value is 5.0."},
           {2, "0." + huge, "The smallest allowed value is 5.0."},
           {2, "300.0000000000000000000000000", ""},
           {2, "inf", "Please enter a number."},
           {2, "nan", "Please enter a number."},
       }) {
    const NumberCheck check = check_number_entry(c.entry, questions.asked_numbers[c.prompt]);
    // The entry is cut to 40 characters so that a failure does not print hundreds of digits.
    EXPECT_EQ(check.warning, c.warning) << c.prompt << " " << c.entry.substr(0, 40);
    // A check yields either a value or a warning, never both and never neither.
    EXPECT_EQ(check.value.has_value(), c.warning.empty()) << c.prompt << " " << c.entry.substr(0, 40);
  }
}

TEST_F(Appearance, TextColourRecolorsTheTextAndKeepsTheShadow) {
  TextTicker& t = make_ticker();
  questions.colors = {std::nullopt, "#ff8800"};
  t.select_text_color();
  EXPECT_EQ(t.settings().strip.text_color, "white");
  EXPECT_EQ(itemcget(t.strip().text_id(), "-fill"), "white");
  t.select_text_color();
  EXPECT_EQ(t.settings().strip.text_color, "#ff8800");
  EXPECT_EQ(itemcget(t.strip().text_id(), "-fill"), "#ff8800");
  // The shadow goes with the background, which is still black, so a new text colour leaves it as
  // it was.
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-fill"), "#333333");
  EXPECT_EQ(questions.asked_colors, (std::vector<std::string>{"Choose Text Color", "Choose Text Color"}));
}

TEST_F(Appearance, BackgroundColourRepaintsCanvasAndClipRectangleButNotTheShadowUntilTheNextUpdate) {
  const std::string logo = plain_picture(dir, "logo.png", 50, 60, "#00ff00");
  TextTicker& t = make_ticker(R"({"logo_animation_enabled": false, "logo_path": )" + settings::quote(logo) + "}");
  // Fatal when there is no clip rectangle, because the optional is dereferenced on the next line.
  ASSERT_TRUE(t.logo().logo_clip_rect());
  const int clip = *t.logo().logo_clip_rect();
  // A rectangle that is not the logo's clip rectangle keeps its colour.
  const int other =
      tk->call({t.strip().canvas, "create", "rectangle", 0, 0, 50, 60, "-fill", "#123456", "-outline", "#123456"})
          .as_int();

  questions.colors = {std::nullopt};
  t.select_bg_color();
  EXPECT_EQ(t.settings().strip.bg_color, "black");
  EXPECT_EQ(cget(t.strip().canvas, "-background"), "black");
  EXPECT_EQ(itemcget(clip, "-fill"), "black");

  // The clip rectangle must match the canvas in both fill and outline; an outline left in the old
  // colour would show as a frame around the logo.
  questions.colors = {"#cc0000"};
  t.select_bg_color();
  EXPECT_EQ(t.settings().strip.bg_color, "#cc0000");
  EXPECT_EQ(cget(t.strip().canvas, "-background"), "#cc0000");
  EXPECT_EQ(itemcget(clip, "-fill"), "#cc0000");
  EXPECT_EQ(itemcget(clip, "-outline"), "#cc0000");
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-fill"), "#333333");  // still the black background's
  EXPECT_EQ(questions.asked_colors.back(), "Choose Background Color");

  questions.colors = {"#ffffff"};
  t.select_text_color();  // the next update_text derives the shadow anew
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-fill"), "#000000");

  questions.colors = {"#000000"};
  t.select_bg_color();
  EXPECT_EQ(cget(t.strip().canvas, "-background"), "#000000");
  EXPECT_EQ(itemcget(clip, "-fill"), "#000000");
  // This rectangle has the logo picture's own size, 50 by 60, so a repaint that picked its target
  // by shape or type would have changed it too.
  EXPECT_EQ(itemcget(other, "-fill"), "#123456");
  EXPECT_EQ(itemcget(other, "-outline"), "#123456");
}

}  // namespace
}  // namespace orv::test
