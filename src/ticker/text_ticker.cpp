#include "ticker/text_ticker.hpp"

#include "app/about.hpp"
#include "dialogs/tk_questions.hpp"
#include "settings/settings_store.hpp"
#include "ticker/layout_rules.hpp"
#include "tk/x11.hpp"
#include "util/console.hpp"

namespace orv {

namespace {
constexpr int kApplyEffectsDelayMs = 100;
constexpr int kLedConnectDelayMs = 3000;
}  // namespace

TextTicker::TextTicker(tk::Interp& tk_, TickerOptions options)
    : Strip(tk_),
      SETTINGS_FILE(options.settings_file),
      logo_anim_var(tk_, "::orvanta::logo_anim_var"),
      canvas_border_var(tk_, "::orvanta::canvas_border_var"),
      led_enabled_var(tk_, "::orvanta::led_enabled_var"),
      options_(std::move(options)),
      own_questions_(options_.questions ? nullptr : std::make_unique<TkQuestions>(tk_, root)),
      questions_(options_.questions ? *options_.questions : *own_questions_),
      preferences_file_(settings::preferences_file_beside(SETTINGS_FILE)),
      text_source_(questions_, settings_.text_file,
                   [this](std::string text) {
                     settings_.strip.text_content = std::move(text);
                     update_text();
                   }),
      logo_(strip(), questions_, settings_.logo, settings_.strip, logo_anim_var),
      effects_(strip(), questions_, settings_.effects, settings_.strip),
      led_(tk_, questions_, settings_.led, settings_.strip, led_enabled_var, preferences_,
           [this] { preferences_file_.changed(preferences_); }),
      appearance_(strip(), questions_, settings_.strip),
      content_queue_(strip(), questions_, settings_.strip, content::queue_file_beside(SETTINGS_FILE)),
      queue_dialogs_(tk_, root, questions_, settings_.strip, content_queue_) {
  tk::assert_ui_thread();
  const StripSettings& s = settings_.strip;
  const int W = tk.screen_width();
  // The strip stands at the top left corner of the primary monitor.
  const std::string at = "+" + std::to_string(tk.screen_x()) + "+" + std::to_string(tk.screen_y());

  // 1. The borderless, always-on-top strip across the top of the screen.
  tk.call({"wm", "title", root, "Text Ticker"});
  tk.call({root, "configure", "-background", "black"});
  tk.call({"wm", "overrideredirect", root, 1});
  tk.call({"wm", "geometry", root, std::to_string(W) + "x60" + at});
  tk.call({"wm", "attributes", root, "-topmost", 1});
  // 2. No colour of the strip is see-through; X11 has no such attribute.
  tk.try_call({"wm", "attributes", root, "-transparentcolor", ""});

  // 3. Defaults are the settings' initialisers; the file replaces them.
  load_settings();

  // 4. The canvas at the height the font asks for.
  ticker_height_ = calculate_ticker_height();
  user_selected_height_ = ticker_height_;
  build_canvas();
  tk.call({"wm", "geometry", root, std::to_string(W) + "x" + std::to_string(ticker_height_) + at});

  // The scroll tick's words, which moving the text uses from now on.
  canvas_obj_ = tk::Obj(canvas);
  bbox_obj_ = tk::Obj("bbox");
  move_obj_ = tk::Obj("move");
  coords_obj_ = tk::Obj("coords");

  // 5. Shadow first, then the text, the shadow directly below it.
  // A long text never goes to the items whole: they take its excerpt.
  layout::AnchorPoint a = layout::anchor_point(s.text_direction.known(), W, ticker_height_, calculate_text_center_x());
  const int offset = layout::kShadowOffset;
  const bool long_text = layout::long_enough(s.text_content);
  const std::string none;
  const std::string& whole = long_text ? none : s.text_content;
  text_shadow_id_ = tk.call({canvas, "create", "text", a.text.x + offset, a.text.y + offset, "-text", whole, "-font",
                             font(), "-fill", layout::shadow_color(s.bg_color), "-anchor", a.anchor})
                        .as_int();
  text_id_ = tk.call({canvas, "create", "text", a.text.x, a.text.y, "-text", whole, "-font", font(), "-fill",
                      s.text_color, "-anchor", a.anchor})
                 .as_int();
  tk.call({canvas, "lower", text_shadow_id_, text_id_});
  if (long_text) set_item_text(s.text_content);

  // 6. A saved logo, on top of everything once it is decoded: the strip is
  // shown first, the picture module loads and the file decodes meanwhile.
  const OptString& logo_path = settings_.logo.logo_path;
  if (logo_path && !logo_path->empty()) logo_.place_saved_logo(*logo_path);

  // 7-8. The first tick now; the loaded effects once the window stands.
  scroll_text();
  apply_effects_timer_.start(kApplyEffectsDelayMs, [this] { apply_loaded_effects(); });

  // The first picture is complete: show it now. Tk maps a new toplevel only
  // after every idle task pending at that moment, and the menu's (its fonts,
  // the measuring of every entry, emoji fallback fonts and all) would hold
  // the strip back for a menu nobody has opened yet.
  tk.show_now();

  // The content queue from its file, checked again once a minute; its first
  // item starts with the next tick, on the strip already shown.
  content_queue_.watch_queue_file(TextSource::kCheckPeriodMs);

  // 9. Menu and bindings.
  logo_anim_var.set(settings_.logo.logo_animation_enabled);
  canvas_border_var.set(s.canvas_border_enabled);
  led_enabled_var.set(settings_.led.led_enabled);
  build_menu(tk, menu, *this, MenuVars{logo_anim_var, canvas_border_var, led_enabled_var}, commands_);
  bind_events();
}

TextTicker::~TextTicker() = default;

tk::Obj TextTicker::font() const {
  const StripSettings& s = settings_.strip;
  // The style is a list of its own ("bold italic" is two words).
  return tk::Obj::list({s.font_family, s.font_size, s.font_style});
}

void TextTicker::build_canvas() {
  const StripSettings& s = settings_.strip;
  const bool border = s.canvas_border_enabled;
  tk.call({"canvas", canvas, "-height", ticker_height_, "-background", s.bg_color, "-highlightthickness",
           border ? 2 : 0, "-highlightbackground", "#4a4a4a", "-highlightcolor", "#6a6a6a", "-relief",
           border ? "raised" : "flat", "-borderwidth", 0});
  tk.call({"pack", canvas, "-side", "top", "-fill", "x"});
}

void TextTicker::repaint_background() {
  const std::string& bg = settings_.strip.bg_color;
  tk.call({canvas, "configure", "-background", bg});
  if (logo_.logo_clip_rect()) tk.call({canvas, "itemconfigure", *logo_.logo_clip_rect(), "-fill", bg, "-outline", bg});
  effects_.apply_visual_effects();
}

void TextTicker::show_about() { orv::show_about(tk, root); }

// ---------------------------------------------------------------- settings

void TextTicker::load_settings() {
  preferences_file_.load(preferences_);
  if (!settings::load_file(SETTINGS_FILE, settings_)) return;
  text_source_.resume_at_start();
  // A kind outside the set is not "none": the connection decides what to do with it.
  if (settings_.led.led_enabled && settings_.led.led_type != led::Kind::none) led_.connect_at_start(kLedConnectDelayMs);
}

std::optional<std::string> TextTicker::save_settings() {
  try {
    settings::save_file(SETTINGS_FILE, settings_);
    return std::nullopt;
  } catch (const std::exception& e) {
    std::string line = std::string("Error saving settings: ") + e.what();
    console_line(line);
    return line;
  }
}

std::optional<std::string> TextTicker::save_preferences() { return preferences_file_.save_at_close(preferences_); }

void TextTicker::apply_loaded_effects() {
  effects_.set_alpha(effects_.user_alpha());
  logo_anim_var.set(settings_.logo.logo_animation_enabled);
  canvas_border_var.set(settings_.strip.canvas_border_enabled);
  toggle_canvas_border();
  effects_.apply_visual_effects();
  logo_.start_current_animation();
}

}  // namespace orv
