// The compositor in-process: what apply_visual_effects leaves on the canvas
// and the window, the stacking order, and hex_to_rgb's toolkit step.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "content/content_item.hpp"
#include "effects/pictures.hpp"
#include "effects_fixture.hpp"
#include "settings/settings_codec.hpp"
#include "support/pictures.hpp"
#include "support/test_strip.hpp"

namespace orv::test {
namespace {

using Compositor = EffectsTest;

// A name or a string of six hex digits, with any number of leading # signs from none to two here,
// gives its channels. The short form #f80 doubles each digit: ff, 88 and 00 are 255, 136 and 0.
// Text that no step understands, including the empty string and the five digits of #12345, comes
// back as black, so a caller gets no sign that the colour was wrong.
TEST_F(Compositor, HexToRgbTakesItsTableAndHexFirstThenTheToolkit) {
  TextTicker& t = start();
  struct Case {
    std::string colour;
    images::Rgb8 rgb;
  };
  for (const Case& c : std::vector<Case>{
           {"Grey", {128, 128, 128}},
           {"#FF8800", {255, 136, 0}},
           {"ff8800", {255, 136, 0}},
           {"##ff8800", {255, 136, 0}},
           {"navy", {0, 0, 128}},
           {"LightSkyBlue", {135, 206, 250}},
           {"#f80", {255, 136, 0}},
           {"no colour", {0, 0, 0}},
           {"", {0, 0, 0}},
           {"#12345", {0, 0, 0}},
       }) {
    EXPECT_EQ(t.effects().hex_to_rgb(c.colour), c.rgb) << c.colour;
  }
}

TEST_F(Compositor, RepeatedRunsLeaveOneBackgroundAndAtMostOneOverlay) {
  TextTicker& t = start(R"({"gaussian_blur_enabled": true, "color_blend_enabled": true, "bg_color": "#203040"})");
  // Counted after start() has built the first background and overlay, so an equal count later
  // means each new photo replaced an old one. Removing only the canvas item would leave the Tk
  // image behind, and the item count below would not show it.
  const size_t images = tk->call({"image", "names"}).elements().size();
  for (int i = 0; i < 4; ++i) t.effects().apply_visual_effects();
  ASSERT_TRUE(t.effects().blur_background_id() && t.effects().effect_overlay_id());
  EXPECT_EQ(count_items_of_type("image"), 2);
  EXPECT_EQ(tk->call({"image", "names"}).elements().size(), images);  // old photos are gone too

  // The overlay goes first while the blur stays on, then the blur goes too. The item count falls
  // from 2 to 1 to 0, which shows that a run also removes what an earlier run built for an effect
  // that is now off.
  t.settings().effects.color_blend_enabled = false;
  t.effects().apply_visual_effects();
  EXPECT_EQ(count_items_of_type("image"), 1);
  EXPECT_FALSE(t.effects().effect_overlay_id());

  t.settings().effects.gaussian_blur_enabled = false;
  // Set by hand before the run. 0.6 differs from the 0.75 that a blurred run sets, so a write to
  // the alpha would show.
  tk->call({"wm", "attributes", ".", "-alpha", 0.6});
  t.effects().apply_visual_effects();
  EXPECT_EQ(count_items_of_type("image"), 0);
  EXPECT_FALSE(t.effects().blur_background_id());
  EXPECT_EQ(cget(t.strip().canvas, "-background"), "#203040");
  EXPECT_DOUBLE_EQ(alpha(), 0.6);  // the compositor leaves the alpha alone without the blur
}

TEST_F(Compositor, WithoutTheCaptureFacilityTheBlurIsNoiseInTheBackgroundColour) {
  int captures = 0;
  // make_ticker instead of start(): the effects are first built from the event loop, so the hook
  // must be in place before pump() runs it. With start() the first build would be over before an
  // attempt could be counted.
  TextTicker& t = make_ticker(R"({"gaussian_blur_enabled": true, "bg_color": "#336699"})");
  t.effects().capture_attempt = [&](int, int, int, int) {
    ++captures;
    return std::optional<images::Rgb>{};
  };
  pump(150);
  ASSERT_TRUE(t.effects().blur_background_id());
  EXPECT_EQ(captures, 0);
  EXPECT_DOUBLE_EQ(alpha(), 0.75);
  // X11 Tk refuses systemTransparent: the canvas keeps the background colour.
  EXPECT_EQ(cget(t.strip().canvas, "-background"), "#336699");
  EXPECT_EQ(coords(*t.effects().blur_background_id()), (std::vector<double>{0, 0}));
  EXPECT_EQ(itemcget(*t.effects().blur_background_id(), "-anchor"), "nw");
  // stack() lists the canvas items from the bottom up, so the front one lies under everything
  // else.
  EXPECT_EQ(stack().front(), *t.effects().blur_background_id());
  // bg + noise of at most 20, blurred, under white of alpha 30.
  auto frost = [](int c) { return c + (255 - c) * 30 / 255; };
  // For #336699 the white layer gives 51 + 204 * 30 / 255 = 75, 102 + 18 = 120 and 153 + 12 = 165.
  // The noise is random, so the pixels are compared with a tolerance of 20 and not exactly.
  const Pixel expected{frost(0x33), frost(0x66), frost(0x99)};
  int far = 0;
  // Samples the middle row at every 37th column and counts the misses, so a wrong picture gives
  // one failure and not one for each sample.
  for (int x = 0; x < screen_width(); x += 37)
    far += !near(photo_pixel(*t.effects().blur_background_id(), x, t.strip().height() / 2), expected, 20);
  EXPECT_EQ(far, 0);
  std::string image = itemcget(*t.effects().blur_background_id(), "-image");
  EXPECT_EQ(tk->call({image, "cget", "-width"}).as_int(), screen_width());
  EXPECT_EQ(tk->call({image, "cget", "-height"}).as_int(), t.strip().height());
}

// The alpha is recorded once, by the first run with the blur on. With 0.85 in force, that run
// remembers 0.85 and sets 0.75; a later run sets 0.75 again but still remembers 0.85. An alpha of
// 0.0 is remembered as 1.0.
TEST_F(Compositor, TheFirstBlurRemembersTheAlphaInForceAndLaterRunsKeepIt) {
  struct Case {
    double before;
    double remembered;
  };
  for (const Case& c : {Case{0.85, 0.85}, Case{1.0, 1.0}, Case{0.0, 1.0}}) {
    TextTicker& t = start();
    tk->call({"wm", "attributes", ".", "-alpha", c.before});
    t.settings().effects.gaussian_blur_enabled = true;
    t.effects().apply_visual_effects();
    ASSERT_TRUE(t.effects().remembered_alpha()) << c.before;
    EXPECT_DOUBLE_EQ(*t.effects().remembered_alpha(), c.remembered) << c.before;
    EXPECT_DOUBLE_EQ(alpha(), 0.75);
    // 0.3 is neither the remembered value nor the blur's own, so a second run that recorded the
    // alpha again, or left it as it found it, would be seen.
    tk->call({"wm", "attributes", ".", "-alpha", 0.3});
    t.effects().apply_visual_effects();
    EXPECT_DOUBLE_EQ(*t.effects().remembered_alpha(), c.remembered) << c.before;
    EXPECT_DOUBLE_EQ(alpha(), 0.75);
    // The remembered alpha belongs to the ticker and sticks, so each case needs a new one that has
    // run no blur yet.
    restart();
  }
}

TEST_F(Compositor, TheCapturedBackgroundIsTheDesktopBlurredTintedAndEnhanced) {
  // The root colour and the capability must both be set before start(), because the first picture
  // is taken while the ticker starts.
  ASSERT_EQ(hsetroot({"-solid", "#204060"}), 0);
  capabilities().WINDOWS_API_AVAILABLE = true;
  TextTicker& t = start(R"({"gaussian_blur_enabled": true, "bg_color": "#ff0000"})");
  ASSERT_TRUE(t.effects().blur_background_id());
  // Far from the black margin the blur changes nothing; then white at alpha 8,
  // the background colour at alpha 5, each layer rounded to 8 bits, colour
  // enhanced by 1.3 and by 1.2.
  auto over = [](int c, int layer, int a) { return static_cast<int>(std::lround(c + (layer - c) * a / 255.0)); };
  // Worked through, red goes 32, 39, 43, green 64, 70, 69 and blue 96, 101, 99. The red background
  // colour lifts the red channel and lowers the other two. Rounding after each layer matters,
  // since a single rounding at the end could give another value.
  images::Rgb8 c{over(over(0x20, 255, 8), 255, 5), over(over(0x40, 255, 8), 0, 5), over(over(0x60, 255, 8), 0, 5)};
  c = effects::enhance_colour(effects::enhance_colour(c, 1.3), 1.2);
  const int mid = t.strip().height() / 2;
  Pixel centre = photo_pixel(*t.effects().blur_background_id(), screen_width() / 2, mid);
  EXPECT_TRUE(near(centre, Pixel{c.r, c.g, c.b}, 3)) << centre;
  // The black margin darkens the edges as it bleeds in.
  Pixel corner = photo_pixel(*t.effects().blur_background_id(), 0, 0);
  // Blue is the strongest channel of this desktop colour, so the darkening shows most clearly
  // there.
  EXPECT_LT(corner.b, centre.b - 20) << corner;
  EXPECT_DOUBLE_EQ(alpha(), 0.75);
}

// Effects is built directly on a TestStrip, without a ticker, so that the strip can have a height
// of 0. The blur then fails inside apply_visual_effects, which must report it and go on, not let
// the exception out.
TEST_F(Compositor, AFailingBlurIsReportedAndLeavesNoItemTheColourAndTheAlpha) {
  TestStrip strip(*tk, 0);  // no picture can be made of a strip 0 high
  Settings s;
  s.strip.bg_color = "#112233";
  s.effects.color_blend_enabled = true;
  s.effects.gaussian_blur_enabled = true;
  Effects effects(strip, questions, s.effects, s.strip);
  ASSERT_TRUE(pump_until([&] { return tk->call({"winfo", "ismapped", "."}).as_bool(); }));
  tk->call({"wm", "attributes", ".", "-alpha", 0.9});
  // The capture encloses only the run under test, and both streams are fetched before the first
  // check, so that the messages of failing checks are printed and not swallowed.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  effects.apply_visual_effects();
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Error applying blur effect: cannot make a background of"), std::string::npos) << out;
  EXPECT_FALSE(err.empty());  // the stack trace
  EXPECT_FALSE(effects.blur_background_id());
  // A failed blur records no alpha, just as it leaves the 0.9 in force untouched; the remembered
  // value belongs to a blur that is really shown.
  EXPECT_FALSE(effects.remembered_alpha());
  EXPECT_DOUBLE_EQ(alpha(), 0.9);
  EXPECT_EQ(cget(strip.canvas, "-background"), "#112233");
  EXPECT_TRUE(effects.effect_overlay_id());  // the colour blend is still built
}

TEST_F(Compositor, TheOverlayPaintsItsModeWithColoursResolvedAsBlackWhenUnknown) {
  struct Case {
    std::string mode, c1, c2;
    std::optional<Pixel> at_left;  // nothing: fully transparent
  };
  TextTicker& t = start();
  t.settings().effects.color_blend_enabled = true;
  // "overlay" gives the mean of the two colours, rounded down: (26 + 45) / 2 = 35 and (46 + 68) /
  // 2 = 57. "gradient" starts with the first colour at the left, and "screen" shows the second.
  // Mode names are case-sensitive, so "Overlay" is as unknown as "vivid".
  for (const Case& c : std::vector<Case>{
           {"overlay", "#1a1a2e", "#2d2d44", Pixel{35, 35, 57}},
           {"gradient", "#ff0000", "#0000ff", Pixel{255, 0, 0}},
           {"screen", "#ff0000", "navy", Pixel{0, 0, 128}},
           {"multiply", "nonsense", "#ffffff", Pixel{0, 0, 0}},
           {"vivid", "#ff0000", "#00ff00", std::nullopt},
           {"Overlay", "#ff0000", "#00ff00", std::nullopt},
       }) {
    // from_text takes unknown names too. Such a mode still gets an overlay item, as the ASSERT
    // below requires, but its picture is transparent.
    t.settings().effects.color_blend_mode = Closed<BlendMode>::from_text(c.mode);
    t.settings().effects.blend_color1 = c.c1;
    t.settings().effects.blend_color2 = c.c2;
    t.effects().apply_visual_effects();
    ASSERT_TRUE(t.effects().effect_overlay_id()) << c.mode;
    // Read again after each run, because a run may replace the item and its id.
    const int id = *t.effects().effect_overlay_id();
    if (c.at_left) {
      EXPECT_EQ(photo_pixel(id, 0, 0), *c.at_left) << c.mode;
      EXPECT_FALSE(photo_transparent(id, 0, 0)) << c.mode;
    } else {
      EXPECT_TRUE(photo_transparent(id, 0, 0)) << c.mode;
      EXPECT_TRUE(photo_transparent(id, screen_width() - 1, t.strip().height() - 1)) << c.mode;
    }
  }
}

// The dialog's scale offers 1 to 20, but the setting itself can hold other numbers. A blur that
// fails leaves no background item, as the test of the strip 0 high shows, so the id proves that a
// picture was really made for each radius.
TEST_F(Compositor, BlurRadiiOutsideTheScaleNeitherCrashNorHang) {
  TextTicker& t = start(R"({"gaussian_blur_enabled": true})");
  for (int radius : {0, -7, 500}) {
    t.settings().effects.gaussian_blur_radius = radius;
    t.effects().apply_visual_effects();
    EXPECT_TRUE(t.effects().blur_background_id()) << radius;
  }
}

// ---- stacking order ---------------------------------------------------------

class Layering : public EffectsTest {
 protected:
  // Blur and blend on, a still logo with its clip rectangle, and an unnamed
  // item (a copy of the rolling logo) above them.
  TextTicker& start_with_logo() {
    const std::string logo = plain_picture(dir, "logo.png", 80, 60, "#00ff00");
    TextTicker& t = start(R"({"gaussian_blur_enabled": true, "color_blend_enabled": true, )"
                          R"("logo_animation_enabled": false, "logo_path": )" +
                          settings::quote(logo) + "}");
    const std::string& c = t.strip().canvas;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_TRUE(t.logo().logo_id() && t.logo().logo_clip_rect());
    copy = tk->call({c, "create", "rectangle", 20, 0, 60, 60}).as_int();
    tk->call({c, "lower", t.logo().logo_id().value()});  // out of place on purpose
    // Assigning the whole map drops the ids of an earlier ticker, which would otherwise label the
    // wrong items after a restart().
    names = {{t.strip().text_shadow_id(), "shadow"},
             {t.strip().text_id(), "text"},
             {*t.logo().logo_clip_rect(), "clip"},
             {copy, "copy"},
             {*t.logo().logo_id(), "logo"}};
    return t;
  }
  std::vector<std::string> order() {
    // The effects' items get new ids when they are rebuilt, so they are entered at each call. An
    // absent item goes under -1, which is no canvas id. Ids of replaced items stay in the map but
    // do no harm, since Tk does not use an id again on the same canvas.
    names[ticker->effects().blur_background_id().value_or(-1)] = "background";
    names[ticker->effects().effect_overlay_id().value_or(-1)] = "overlay";
    std::vector<std::string> out;
    // An item without a label becomes "?", so a leftover picture makes the comparison fail instead
    // of going unnoticed.
    for (int id : stack()) out.push_back(names.count(id) ? names[id] : "?");
    return out;
  }
  int copy = 0;
  std::map<int, std::string> names;
};

TEST_F(Layering, WithEveryItemTheLogoStaysAboveTheOverlayAndTheClipBelowIt) {
  TextTicker& t = start_with_logo();
  t.effects().apply_visual_effects();
  EXPECT_EQ(order(), (std::vector<std::string>{"background", "shadow", "text", "clip", "overlay", "copy", "logo"}));
  // A second run starts from a canvas already in order and must arrive at the same order with
  // rebuilt pictures.
  t.effects().apply_visual_effects();
  EXPECT_EQ(order(), (std::vector<std::string>{"background", "shadow", "text", "clip", "overlay", "copy", "logo"}));
}

TEST_F(Layering, MissingReferencesFallBackAsTheTableSays) {
  struct Case {
    std::vector<std::string> missing;
    std::vector<std::string> expected;
  };
  // The clip rectangle goes just above the text, or else just above the background. The overlay
  // goes above the clip, or else the text, or else the background. Without the text, the clip
  // lands on the background and the overlay on the clip, which leaves the shadow above both. The
  // logo is raised to the top in each case where it exists.
  for (const Case& c : std::vector<Case>{
           {{"background"}, {"shadow", "text", "clip", "overlay", "copy", "logo"}},
           {{"shadow"}, {"background", "text", "clip", "overlay", "copy", "logo"}},
           {{"shadow", "background"}, {"text", "clip", "overlay", "copy", "logo"}},
           {{"text"}, {"background", "clip", "overlay", "shadow", "copy", "logo"}},
           {{"clip"}, {"background", "shadow", "text", "overlay", "copy", "logo"}},
           {{"clip", "text"}, {"background", "overlay", "shadow", "copy", "logo"}},
           // Neither reference of the clip rectangle: it stays where it is.
           {{"text", "background"}, {"shadow", "clip", "overlay", "copy", "logo"}},
           // None of the overlay's references: it stays where it was made, at the top.
           {{"clip", "text", "background"}, {"shadow", "copy", "overlay", "logo"}},
           {{"logo"}, {"background", "shadow", "text", "clip", "overlay", "copy"}},
       }) {
    TextTicker& t = start_with_logo();
    // The background is left out through its setting, the others by deleting the canvas item. The
    // strip and the logo still hold the ids of deleted items, so apply_visual_effects has to check
    // that an item exists and not just that it has an id.
    for (const std::string& m : c.missing) {
      if (m == "background") t.settings().effects.gaussian_blur_enabled = false;
      if (m == "shadow") tk->call({t.strip().canvas, "delete", t.strip().text_shadow_id()});
      if (m == "text") tk->call({t.strip().canvas, "delete", t.strip().text_id()});
      if (m == "clip") tk->call({t.strip().canvas, "delete", *t.logo().logo_clip_rect()});
      if (m == "logo") tk->call({t.strip().canvas, "delete", *t.logo().logo_id()});
    }
    if (std::find(c.missing.begin(), c.missing.end(), "logo") == c.missing.end())
      tk->call({t.strip().canvas, "lower", *t.logo().logo_id()});
    t.effects().apply_visual_effects();
    std::string label;
    for (const auto& m : c.missing) label += m + " ";
    EXPECT_EQ(order(), c.expected) << "missing " << label;
    // The deleted items are not made again by a run, so the next case needs a new ticker.
    restart();
  }
}

// However the strip's height changes (a content item enlarging it, the end of
// the item's round, a new font size), the effects' pictures and the logo with
// its box are built again for the height it has now.
TEST_F(Compositor, EffectsAndTheLogoBoxCoverTheStripAtEveryHeight) {
  // `change` acts on a ticker that is already running with both effects and a logo; `height` is
  // what the strip must have afterwards.
  struct Case {
    const char* name;
    std::function<void(TextTicker&)> change;
    int height;
  };
  auto tick = [](TextTicker& t) { t.scroll_text(); };
  // An ASSERT in a lambda leaves only the lambda, not the test. If the picture does not arrive,
  // the check of the strip's height after the change stops the test.
  auto show_picture = [&](TextTicker& t) {
    content::ContentItem i;
    i.type = content::ContentKind::Image;
    i.path = plain_picture(dir, "p.png", 300, 200, "blue");
    i.width = i.max_width = 300;
    i.height = i.max_height = 200;
    t.content_queue().set_queue({i});
    // Decoded off the UI thread: the picture arrives through the event loop.
    ASSERT_TRUE(pump_until([&] { return t.content_queue().pictures_pending() == 0; }, 20000));
    tick(t);
  };
  for (const Case& c : std::vector<Case>{
           {"ContentItem", show_picture, 240},
           {"RoundEnds",
            [&](TextTicker& t) {
              show_picture(t);
              ASSERT_EQ(t.strip().height(), 240);
              // Puts the 300 pixel wide picture wholly beyond the left edge, so that the next tick
              // finds its round over and the strip goes back from 240 to 60.
              tk->call({t.strip().canvas, "coords", t.content_queue().rich_content_ids().at(0), -1000, 100});
              tick(t);
            },
            60},
           {"FontSize",
            [](TextTicker& t) {
              t.settings().strip.font_size = 100;
              t.update_text();
            },
            150},
       }) {
    const std::string logo = plain_picture(dir, "logo.png", 80, 40, "lime");
    TextTicker& t = start(R"({"gaussian_blur_enabled": true, "color_blend_enabled": true, "scroll_speed": 100000,)"
                          R"( "logo_path": )" +
                          settings::quote(logo) + "}");
    c.change(t);
    const int h = c.height;
    ASSERT_EQ(t.strip().height(), h) << c.name;
    ASSERT_TRUE(t.effects().blur_background_id() && t.effects().effect_overlay_id()) << c.name;
    for (int id : {*t.effects().blur_background_id(), *t.effects().effect_overlay_id()}) {
      const std::string image = itemcget(id, "-image");
      EXPECT_EQ(tk->call({"image", "height", image}).as_int(), h) << c.name;
      EXPECT_EQ(tk->call({"image", "width", image}).as_int(), screen_width()) << c.name;
    }
    // The logo scaled to the height the font gives the strip, in the middle
    // of it, its box from top to bottom.
    ASSERT_TRUE(t.logo().logo_id() && t.logo().logo_clip_rect()) << c.name;
    // The logo keeps the height that the font gives, even when content makes the strip taller.
    // With the strip at 240 for a picture, the logo's centre is at 120, while its box runs from 0
    // to 240.
    EXPECT_EQ(tk->call({"image", "height", itemcget(*t.logo().logo_id(), "-image")}).as_int(),
              t.strip().user_selected_height())
        << c.name;
    EXPECT_EQ(coords(*t.logo().logo_id()).at(1), h / 2) << c.name;
    const std::vector<double> box = coords(*t.logo().logo_clip_rect());
    EXPECT_EQ(box.at(1), 0) << c.name;
    EXPECT_EQ(box.at(3), h) << c.name;
    // Background at the bottom, the box over the text and what is drawn in
    // its place, the logo on top.
    const std::vector<int> order = stack();
    EXPECT_EQ(order.front(), *t.effects().blur_background_id()) << c.name;
    EXPECT_EQ(order.back(), *t.logo().logo_id()) << c.name;
    // The position in the stack, counted from the bottom: a greater number is drawn later and
    // covers the smaller ones.
    auto at = [&](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    EXPECT_GT(at(*t.logo().logo_clip_rect()), at(t.strip().text_id())) << c.name;
    for (int id : t.content_queue().rich_content_ids()) EXPECT_LT(at(id), at(*t.logo().logo_clip_rect())) << c.name;
    restart();
  }
}

}  // namespace
}  // namespace orv::test
