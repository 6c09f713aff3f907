// The effects dialog: its controls, the handlers they run, the window alpha
// through every sequence of actions, and two dialogs open at once.
#include "effects_fixture.hpp"

namespace orv::test {
namespace {

constexpr const char* kTitle = "✨ Transparency & Visual Effects";

// Each helper takes the toplevel's path and builds widget paths from it, so a test can drive two
// open dialogs side by side by passing a different `w`. The ticker has to exist before open() is
// called, because open() goes through `ticker->effects()`.
class Dialog : public EffectsTest {
 protected:
  // Opens a dialog and waits until it is drawn (the scales' handlers have run).
  std::string open() {
    std::string w = open_toplevel(kTitle, [&] { ticker->effects().show_transparency_menu(); });
    const std::string scale = w + ".content.blur.scale";
    EXPECT_TRUE(pump_until([&] { return tk->call({"winfo", "ismapped", scale}).as_bool(); }));
    // A mapped widget need not have been drawn yet, and a Tk scale runs its command while it
    // redraws. The extra 50 ms lets those first calls finish here instead of falling between a
    // test's own steps.
    pump(50);
    return w;
  }
  static std::string check(const std::string& w, const std::string& section) {
    return w + ".content." + section + ".check";
  }
  static std::string scale(const std::string& w, const std::string& section) {
    return w + ".content." + section + ".scale";
  }
  static std::string mode_list(const std::string& w) { return w + ".content.blend.mode"; }
  static std::string entry(const std::string& w, int n) {
    return w + ".content.blend.colours.entry" + std::to_string(n);
  }
  // The check button clicked: it flips its variable and runs its handler.
  void click_check(const std::string& w, const std::string& section) { tk->call({check(w, section), "invoke"}); }
  // Reads the Tcl variable behind the button, that is, what the dialog displays. The stored
  // setting can differ from it, as the test with two dialogs shows.
  bool checked(const std::string& w, const std::string& section) {
    return tk->call({"set", cget(check(w, section), "-variable")}).as_bool();
  }
  // The scale moved to `value`: Tk runs its handler when it redraws.
  void move_scale(const std::string& w, const std::string& section, double value) {
    tk->call({scale(w, section), "set", value});
    // `set` alone leaves the redraw, and with it the handler, for later. Without this call the
    // next assertion would still see the old setting.
    tk->update_idletasks();
  }
  void choose_mode(const std::string& w, const std::string& mode) {
    // The value goes in before the event, so that the handler finds the new mode. Writing the
    // variable raises no <<ComboboxSelected>> by itself; ttk sends it when a user picks from the
    // list.
    tk->call({"set", cget(mode_list(w), "-textvariable"), mode});
    tk->call({"event", "generate", mode_list(w), "<<ComboboxSelected>>"});
  }
  std::string entry_text(const std::string& entry_path) { return tk->call({entry_path, "get"}).str(); }
  void press_escape(const std::string& w) {
    // Tk delivers generated key events to the window that has the focus, so the dialog is given it
    // by force; otherwise Escape could land in another window.
    tk->call({"focus", "-force", w});
    tk->call({"event", "generate", w, "<Escape>"});
  }
};

TEST_F(Dialog, ShowsTheSectionsWithTheValuesInForceAndHoldsAllItsControls) {
  // Other tests here show 0.85, gradient and #1a1a2e as the values without settings. The level,
  // mode and first colour given here differ from those, so finding them in the controls proves
  // that they were read from the settings.
  TextTicker& t = start(R"({"transparency_enabled": true, "transparency_level": 0.6, "gaussian_blur_radius": 7,
                           "color_blend_mode": "screen", "blend_color1": "#102030", "blend_color2": "navy"})");
  const std::string w = open();
  EXPECT_EQ(tk->call({"wm", "title", w}).str(), kTitle);
  EXPECT_EQ(cget(w + ".band", "-background"), "#00d4aa");
  EXPECT_EQ(cget(w + ".band", "-height"), "60");
  EXPECT_EQ(cget(w + ".band.title", "-text"), "✨ TRANSPARENCY & VISUAL EFFECTS");
  EXPECT_EQ(cget(w + ".band.title", "-foreground"), "#0a0a0a");
  EXPECT_EQ(tk->call({"wm", "transient", w}).str(), ".");
  EXPECT_EQ(tk->call({"wm", "resizable", w}).str(), "0 0");

  // At least 550 x 450, as large as its content needs, centred.
  const int width = tk->call({"winfo", "width", w}).as_int();
  const int height = tk->call({"winfo", "height", w}).as_int();
  EXPECT_GE(width, 550);
  EXPECT_GE(height, 450);
  // Both halves are rounded down separately, and the order matters for odd sizes: a 551 wide
  // window on a 1920 wide screen sits at 960 - 275 = 685, whereas (1920 - 551) / 2 would give 684.
  EXPECT_EQ(tk->call({"winfo", "x", w}).as_int(), screen_width() / 2 - width / 2);
  EXPECT_EQ(tk->call({"winfo", "y", w}).as_int(), kScreenHeight / 2 - height / 2);
  // Nothing is cut off: the colour row and the buttons lie inside the window.
  const int left = tk->call({"winfo", "rootx", w}).as_int(), top = tk->call({"winfo", "rooty", w}).as_int();
  for (const std::string& widget : {w + ".content.blend.colours.pick2", w + ".buttons.apply", w + ".buttons.close"}) {
    const int right = tk->call({"winfo", "rootx", widget}).as_int() + tk->call({"winfo", "width", widget}).as_int();
    const int bottom = tk->call({"winfo", "rooty", widget}).as_int() + tk->call({"winfo", "height", widget}).as_int();
    EXPECT_LE(right, left + width) << widget;
    EXPECT_LE(bottom, top + height) << widget;
    EXPECT_TRUE(tk->call({"winfo", "ismapped", widget}).as_bool()) << widget;
  }

  EXPECT_EQ(cget(w + ".content.transparency.heading", "-text"), "Window Transparency:");
  EXPECT_EQ(cget(check(w, "transparency"), "-text"), "Enable Window Transparency");
  EXPECT_EQ(cget(check(w, "blur"), "-text"), "Enable Gaussian Blur Background");
  EXPECT_EQ(cget(check(w, "blend"), "-text"), "Enable Color Blend");
  EXPECT_TRUE(checked(w, "transparency"));
  EXPECT_FALSE(checked(w, "blur"));
  EXPECT_FALSE(checked(w, "blend"));
  EXPECT_EQ(cget(w + ".content.transparency.label", "-text"), "Transparency Level (0.0 - 1.0):");
  EXPECT_EQ(cget(w + ".content.blur.label", "-text"), "Blur Radius (1-20):");

  struct ScaleCase {
    std::string section;
    double from, to, resolution, value;
  };
  // A scale rounds to its resolution, so the test values have to be multiples of it to be read
  // back unchanged: 0.6 is 12 steps of 0.05, while 0.62 would come back as 0.6.
  for (const ScaleCase& s : {ScaleCase{"transparency", 0.1, 1.0, 0.05, 0.6}, ScaleCase{"blur", 1, 20, 1, 7}}) {
    const std::string p = scale(w, s.section);
    EXPECT_DOUBLE_EQ(tk->call({p, "cget", "-from"}).as_double(), s.from) << s.section;
    EXPECT_DOUBLE_EQ(tk->call({p, "cget", "-to"}).as_double(), s.to) << s.section;
    EXPECT_DOUBLE_EQ(tk->call({p, "cget", "-resolution"}).as_double(), s.resolution) << s.section;
    EXPECT_DOUBLE_EQ(tk->call({p, "get"}).as_double(), s.value) << s.section;
    EXPECT_EQ(cget(p, "-orient"), "horizontal");
    EXPECT_EQ(cget(p, "-length"), "400");
    EXPECT_EQ(cget(p, "-troughcolor"), "#1a1a2e");
  }

  // The mode list offers the five modes and cannot be typed into.
  EXPECT_EQ(cget(mode_list(w), "-state"), "readonly");
  EXPECT_EQ(cget(mode_list(w), "-values"), "gradient overlay multiply screen soft_light");
  EXPECT_EQ(cget(mode_list(w), "-width"), "30");
  EXPECT_EQ(tk->call({mode_list(w), "get"}).str(), "screen");
  EXPECT_EQ(entry_text(entry(w, 1)), "#102030");
  EXPECT_EQ(entry_text(entry(w, 2)), "navy");
  EXPECT_EQ(cget(w + ".content.blend.colours.label1", "-text"), "Blend Color 1:");
  EXPECT_EQ(cget(w + ".content.blend.colours.pick1", "-text"), "Pick");
  EXPECT_EQ(cget(w + ".buttons.apply", "-text"), "✓ APPLY");
  EXPECT_EQ(cget(w + ".buttons.apply", "-activebackground"), "#00b894");
  EXPECT_EQ(cget(w + ".buttons.close", "-text"), "✗ CLOSE");

  tk->call({w + ".buttons.close", "invoke"});
  EXPECT_FALSE(window_exists(w));
  // controls() stands for the newest dialog still open. Once the last one is gone it has to be
  // null, or later calls would address destroyed widgets.
  EXPECT_EQ(t.effects().controls(), nullptr);
}

// ---- the window alpha through sequences of actions ---------------------------

enum class Act { TransparencyOn, TransparencyOff, BlurOn, BlurOff, LevelToHalf, ModeChosen };

// One action with the window alpha expected right after it and, where given, the alpha that
// switching the blur off would bring back.
struct Step {
  Act act;
  double alpha;
  std::optional<double> remembered = std::nullopt;  // checked when given
};

struct Sequence {
  std::string name;
  std::vector<Step> steps;
};

// Whichever action came last decides the alpha. Blur on sets 0.75, the transparency check sets the
// level or 1.0 even while the blur is on, and blur off returns to the remembered alpha. That alpha
// is taken when the blur is first switched on and is not refreshed by later transparency changes.
TEST_F(Dialog, TheWindowAlphaFollowsEverySequenceOfActions) {
  // Blur on at 1.0 remembers 1.0, so after transparency on (0.85) blur off still goes back to 1.0.
  // In the mirrored case 0.85 is remembered, and blur off restores it although transparency is off
  // by then. Blur on for the second time keeps the first 1.0 instead of taking the current 0.85.
  const std::vector<Sequence> sequences{
      {"transparency on, off", {{Act::TransparencyOn, 0.85}, {Act::TransparencyOff, 1.0}}},
      {"blur on, off", {{Act::BlurOn, 0.75, 1.0}, {Act::BlurOff, 1.0}}},
      {"transparency on, blur on, off", {{Act::TransparencyOn, 0.85}, {Act::BlurOn, 0.75, 0.85}, {Act::BlurOff, 0.85}}},
      {"blur on, transparency on, blur off",
       {{Act::BlurOn, 0.75, 1.0}, {Act::TransparencyOn, 0.85}, {Act::BlurOff, 1.0}}},
      {"transparency on, blur on, transparency off, blur off",
       {{Act::TransparencyOn, 0.85}, {Act::BlurOn, 0.75, 0.85}, {Act::TransparencyOff, 1.0}, {Act::BlurOff, 0.85}}},
      {"blur on, off, transparency on, blur on, off",
       {{Act::BlurOn, 0.75, 1.0},
        {Act::BlurOff, 1.0},
        {Act::TransparencyOn, 0.85},
        {Act::BlurOn, 0.75, 1.0},
        {Act::BlurOff, 1.0}}},
      {"blur on, transparency on, mode with the blend on",
       {{Act::BlurOn, 0.75}, {Act::TransparencyOn, 0.85}, {Act::ModeChosen, 0.75}}},
      {"transparency on, level to 0.5", {{Act::TransparencyOn, 0.85}, {Act::LevelToHalf, 0.5}}},
      {"level to 0.5, transparency on", {{Act::LevelToHalf, 1.0}, {Act::TransparencyOn, 0.5}}},
  };
  for (const Sequence& s : sequences) {
    // With the blend on, choosing a mode applies the effects again, which is how ModeChosen brings
    // 0.75 back after the transparency check had set 0.85. With the blend off a mode would only be
    // stored.
    TextTicker& t = start(R"({"color_blend_enabled": true})");
    const std::string w = open();
    ASSERT_DOUBLE_EQ(alpha(), 1.0) << s.name;
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      switch (step.act) {
        case Act::TransparencyOn:
        case Act::TransparencyOff:
          click_check(w, "transparency");
          // Guards the table itself: the click toggles, so a sequence listing the same On twice in
          // a row stops here instead of giving a misleading alpha.
          ASSERT_EQ(checked(w, "transparency"), step.act == Act::TransparencyOn);
          break;
        case Act::BlurOn:
        case Act::BlurOff:
          click_check(w, "blur");
          ASSERT_EQ(checked(w, "blur"), step.act == Act::BlurOn);
          // The blurred background exists exactly while the blur is on, whatever the transparency
          // check has done to the alpha in between.
          EXPECT_EQ(t.effects().blur_background_id().has_value(), step.act == Act::BlurOn) << s.name << " step " << i;
          break;
        case Act::LevelToHalf:
          move_scale(w, "transparency", 0.5);
          // The level is stored even with transparency off. That is why "level to 0.5,
          // transparency on" stays at 1.0 for the first step and reaches 0.5 on the second.
          EXPECT_DOUBLE_EQ(t.settings().effects.transparency_level, 0.5);
          break;
        case Act::ModeChosen:
          choose_mode(w, "overlay");
          EXPECT_EQ(t.settings().effects.color_blend_mode.text(), "overlay");
          break;
      }
      EXPECT_DOUBLE_EQ(alpha(), step.alpha) << s.name << ", step " << i;
      if (step.remembered) {
        ASSERT_TRUE(t.effects().remembered_alpha()) << s.name << ", step " << i;
        EXPECT_DOUBLE_EQ(*t.effects().remembered_alpha(), *step.remembered) << s.name << ", step " << i;
      }
    }
    // The remembered alpha outlives the blur, so each sequence has to begin with a fresh ticker;
    // otherwise it would inherit the value of the one before.
    restart();
  }
}

TEST_F(Dialog, OpeningRunsEachScaleOnceWithItsValue) {
  capabilities().WINDOWS_API_AVAILABLE = true;
  int captures = 0;
  TextTicker& t =
      make_ticker(R"({"transparency_enabled": true, "transparency_level": 0.6, "gaussian_blur_enabled": true})");
  // Set before the event loop runs, because the loaded effects are applied 100 ms after
  // construction. This is why the test calls make_ticker() and not start(), which would pump past
  // that moment.
  t.effects().capture_attempt = [&](int, int, int w, int h) {
    ++captures;
    return std::optional<images::Rgb>{images::Rgb{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 90)}};
  };
  ASSERT_TRUE(pump_until([&] { return captures == 1; }));
  // Loaded with the blur on: the level is the remembered alpha from the start.
  EXPECT_DOUBLE_EQ(*t.effects().remembered_alpha(), 0.6);
  EXPECT_DOUBLE_EQ(alpha(), 0.75);

  // Where X keeps window contents, the first picture is taken again once the
  // windows under the strip are painted anew: let that happen first, so that
  // it cannot fall inside the opening on a slow machine.
  pump_until([&] { return captures == 2; }, 1000);
  // One or two, depending on whether the second picture was taken within the second allowed for
  // it. The later counts are therefore relative to this.
  const int base = captures;

  // A marker that neither effect would produce: if opening ran no handler, the alpha would stay at
  // 0.3 instead of returning to 0.75.
  tk->call({"wm", "attributes", ".", "-alpha", 0.3});
  const int before = *t.effects().blur_background_id();
  open();
  EXPECT_EQ(captures, base + 1);  // one rebuild, not one per configuration step
  // A canvas does not give an item id out twice, so a different id proves that the background was
  // made anew.
  EXPECT_NE(*t.effects().blur_background_id(), before);
  EXPECT_DOUBLE_EQ(alpha(), 0.75);

  // With the blur off, opening sets the level.
  t.settings().effects.gaussian_blur_enabled = false;
  t.effects().apply_visual_effects();
  // Set away from the level again, so that the 0.6 below can only come from the opening. The first
  // dialog is still open at this point.
  tk->call({"wm", "attributes", ".", "-alpha", 1.0});
  open();
  EXPECT_DOUBLE_EQ(alpha(), 0.6);
  EXPECT_EQ(captures, base + 1);
}

TEST_F(Dialog, BlendControlsActAtOnceExceptTheColourEntries) {
  TextTicker& t = start();
  std::string w = open();

  // Blend off: a mode and a picked colour are only stored.
  choose_mode(w, "screen");
  // Queues the answer the scripted colour chooser gives to the next click on a Pick button.
  questions.colors.push_back("#00ff00");
  tk->call({w + ".content.blend.colours.pick2", "invoke"});
  EXPECT_EQ(questions.asked_colors, (std::vector<std::string>{"Choose Blend Color 2"}));
  EXPECT_EQ(t.settings().effects.color_blend_mode.text(), "screen");
  EXPECT_EQ(t.settings().effects.blend_color2, "#00ff00");
  EXPECT_EQ(entry_text(entry(w, 2)), "#00ff00");
  EXPECT_FALSE(t.effects().effect_overlay_id());

  // Switched on, the overlay shows them.
  click_check(w, "blend");
  ASSERT_TRUE(t.effects().effect_overlay_id());
  // In screen mode this pixel shows the second colour as it is, #00ff00 or 0, 255, 0, with nothing
  // of the first colour #1a1a2e mixed in.
  EXPECT_EQ(photo_pixel(*t.effects().effect_overlay_id(), 10, 10), (Pixel{0, 255, 0}));

  // A cancelled chooser changes nothing.
  const int overlay = *t.effects().effect_overlay_id();
  // No answer is queued this time, which the scripted chooser treats as a cancel.
  tk->call({w + ".content.blend.colours.pick1", "invoke"});
  EXPECT_EQ(questions.asked_colors.back(), "Choose Blend Color 1");
  EXPECT_EQ(t.settings().effects.blend_color1, "#1a1a2e");
  EXPECT_EQ(entry_text(entry(w, 1)), "#1a1a2e");
  // The unchanged id shows that the overlay was not even redrawn.
  EXPECT_EQ(t.effects().effect_overlay_id(), overlay);

  // Typed colours wait for APPLY; Escape drops them.
  type_into(entry(w, 2), "#0000ff");
  EXPECT_EQ(t.settings().effects.blend_color2, "#00ff00");
  press_escape(w);
  EXPECT_FALSE(window_exists(w));
  w = open();
  EXPECT_EQ(entry_text(entry(w, 2)), "#00ff00");

  // APPLY stores the text as typed; what is no colour draws as black, silently.
  choose_mode(w, "multiply");
  type_into(entry(w, 1), "nonsense");
  tk->call({w + ".buttons.apply", "invoke"});
  EXPECT_FALSE(window_exists(w));
  EXPECT_EQ(t.settings().effects.blend_color1, "nonsense");
  ASSERT_TRUE(t.effects().effect_overlay_id());
  EXPECT_EQ(photo_pixel(*t.effects().effect_overlay_id(), 10, 10), (Pixel{0, 0, 0}));
  // A blank photo pixel also reads as 0, 0, 0, so the colour alone would not prove that black was
  // drawn.
  EXPECT_FALSE(photo_transparent(*t.effects().effect_overlay_id(), 10, 10));
  EXPECT_TRUE(questions.messages.empty());

  // Off removes the overlay at once.
  w = open();
  click_check(w, "blend");
  EXPECT_FALSE(t.effects().effect_overlay_id());
  // Counts what is really on the canvas: an image left behind would be caught here even if the
  // overlay id had been cleared. The blur is off, so it adds no image of its own.
  EXPECT_EQ(count_items_of_type("image"), 0);
}

// Tk fills a check box with its -selectcolor whether it is ticked or not:
// only a ticked box may show the accent, so an effect that is off looks off.
// Read on the screen, at the box at each check button's left end.
TEST_F(Dialog, TickedAndUntickedBoxesLookDifferentOnScreen) {
  start(R"({"transparency_enabled": true})");
  const std::string w = open();
  auto accent_in_box = [&](const std::string& section) {
    tk->update();
    const std::string c = check(w, section);
    const int x = tk->call({"winfo", "rootx", c}).as_int(), y = tk->call({"winfo", "rooty", c}).as_int();
    const int h = tk->call({"winfo", "height", c}).as_int();
    Screenshot shot;
    return shot.count(x, y, x + h, y + h, [](Pixel p) { return near(p, Pixel{0x00, 0xd4, 0xaa}, 24); });
  };
  EXPECT_GT(accent_in_box("transparency"), 20);
  EXPECT_EQ(accent_in_box("blur"), 0);
  EXPECT_EQ(accent_in_box("blend"), 0);

  click_check(w, "transparency");
  click_check(w, "blend");
  EXPECT_EQ(accent_in_box("transparency"), 0);
  EXPECT_GT(accent_in_box("blend"), 20);
}

// The check and mode handlers read their values through controls(), which belongs to the newest
// dialog, whichever dialog was clicked. A scale's handler works with the value of the scale that
// moved, so it acts from either dialog.
TEST_F(Dialog, AnOlderDialogsChecksFollowTheNewestUntilItClosesWhileItsScalesAlwaysAct) {
  TextTicker& t = start();
  const std::string older = open();
  const std::string newer = open();
  ASSERT_EQ(t.effects().controls()->window, newer);

  click_check(older, "transparency");
  EXPECT_TRUE(checked(older, "transparency"));  // its own display only
  // The handler did run, but it read the newer dialog's check, which is still off, and so left the
  // setting off.
  EXPECT_FALSE(t.settings().effects.transparency_enabled);
  EXPECT_DOUBLE_EQ(alpha(), 1.0);
  choose_mode(older, "soft_light");
  EXPECT_EQ(t.settings().effects.color_blend_mode.text(), "gradient");
  move_scale(older, "transparency", 0.4);
  EXPECT_DOUBLE_EQ(t.settings().effects.transparency_level, 0.4);
  questions.colors.push_back("#abcdef");
  tk->call({older + ".content.blend.colours.pick1", "invoke"});
  EXPECT_EQ(t.settings().effects.blend_color1, "#abcdef");
  EXPECT_EQ(entry_text(entry(newer, 1)), "#abcdef");  // the newest dialog's entry is written
  EXPECT_EQ(entry_text(entry(older, 1)), "#1a1a2e");

  // Once the newest is closed, the older dialog's controls are the ones read.
  press_escape(newer);
  ASSERT_FALSE(window_exists(newer));
  // With the newer dialog gone, controls() falls back to the dialog opened before it.
  ASSERT_EQ(t.effects().controls()->window, older);
  click_check(older, "blend");
  EXPECT_TRUE(t.settings().effects.color_blend_enabled);
  EXPECT_TRUE(t.effects().effect_overlay_id());
  choose_mode(older, "overlay");
  EXPECT_EQ(t.settings().effects.color_blend_mode.text(), "overlay");
  type_into(entry(older, 2), "#ffffff");
  tk->call({older + ".buttons.apply", "invoke"});
  EXPECT_EQ(t.settings().effects.blend_color2, "#ffffff");
  EXPECT_EQ(t.effects().controls(), nullptr);
}

TEST_F(Dialog, DraggingTheBlurScaleKeepsTheStripScrolling) {
  TextTicker& t = start(R"({"gaussian_blur_enabled": true, "text_content": "A moving text"})");
  const std::string w = open();
  int rebuilds = 0, moved_between = 0;
  int last_id = *t.effects().blur_background_id();
  double last_x = coords(t.strip().text_id()).at(0);
  const double first_x = last_x;
  // Each value the pointer passes is one event; the scroll ticks run between them.
  for (int radius = 1; radius <= 20; ++radius) {
    move_scale(w, "blur", radius);
    // The comparison adds 0 or 1. Each rebuild brings a new item id, so counting the changes
    // counts the rebuilds.
    rebuilds += *t.effects().blur_background_id() != last_id;
    last_id = *t.effects().blur_background_id();
    pump(20);
    const double x = coords(t.strip().text_id()).at(0);
    moved_between += x != last_x;
    last_x = x;
  }
  EXPECT_EQ(t.settings().effects.gaussian_blur_radius, 20);
  // There are 20 steps; one is allowed to leave the background alone, since it may repeat the
  // radius already in force.
  EXPECT_GE(rebuilds, 19);
  // The margin of five steps lets a slow machine miss some scroll ticks. The distance below is
  // checked without its sign, so the scrolling direction does not matter.
  EXPECT_GE(moved_between, 15);
  EXPECT_GE(std::abs(last_x - first_x), 20);
}

}  // namespace
}  // namespace orv::test
