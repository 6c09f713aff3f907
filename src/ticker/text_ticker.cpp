#include "ticker/text_ticker.hpp"

#include "dialogs/tk_questions.hpp"
#include "ticker/layout_rules.hpp"
#include "tk/x11.hpp"

namespace orv {

namespace {
constexpr int kApplyEffectsDelayMs = 100;
}

TextTicker::TextTicker(tk::Interp& tk_, TickerOptions options)
    : tk(tk_),
      SETTINGS_FILE(options.settings_file),
      text_source(*this),
      logo_ctl(*this),
      effects(*this),
      led(*this),
      options_(std::move(options)) {
  tk::assert_ui_thread();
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

  // 3-4. Defaults are the Settings initialisers; the file replaces them.
  load_settings();

  // 5-7. The canvas at the height the font asks for.
  ticker_height = calculate_ticker_height();
  user_selected_height = ticker_height;
  build_canvas();
  tk.call({"wm", "geometry", root, std::to_string(W) + "x" + std::to_string(ticker_height) + at});

  // 8. Shadow first, then the text, the shadow directly below it.
  layout::AnchorPoint a = layout::anchor_point(text_direction, W, ticker_height, calculate_text_center_x());
  const int s = layout::kShadowOffset;
  text_shadow_id = tk.call({canvas, "create", "text", a.text.x + s, a.text.y + s, "-text", text_content, "-font",
                            font(), "-fill", layout::shadow_color(bg_color), "-anchor", a.anchor})
                       .as_int();
  text_id = tk.call({canvas, "create", "text", a.text.x, a.text.y, "-text", text_content, "-font", font(), "-fill",
                     text_color, "-anchor", a.anchor})
                .as_int();
  tk.call({canvas, "lower", text_shadow_id, text_id});

  // 10. A saved logo, on top of everything.
  if (logo_path && !logo_path->empty()) {
    logo_ctl.load_logo_image(*logo_path);
    if (logo_ctl.logo_id) tk.try_call({canvas, "raise", *logo_ctl.logo_id});
  }

  // 11-12. The first tick now; the loaded effects once the window stands.
  canvas_obj_ = tk::Obj(canvas);
  bbox_obj_ = tk::Obj("bbox");
  move_obj_ = tk::Obj("move");
  coords_obj_ = tk::Obj("coords");
  scroll_text();
  apply_effects_timer_.start(kApplyEffectsDelayMs, [this] { apply_loaded_effects(); });

  // The first picture is complete: show it now. Tk maps a new toplevel only
  // after every idle task pending at that moment, and the menu's (its fonts,
  // the measuring of every entry, emoji fallback fonts and all) would hold
  // the strip back for a menu nobody has opened yet.
  tk.show_now();

  // 13. Menu and bindings.
  build_menu();
  bind_events();
}

TextTicker::~TextTicker() = default;

Questions& TextTicker::questions() {
  if (options_.questions) return *options_.questions;
  if (!own_questions_) own_questions_ = std::make_unique<TkQuestions>(tk, root);
  return *own_questions_;
}

tk::Obj TextTicker::font() const {
  // The style is a list of its own ("bold italic" is two words).
  return tk::Obj::list({font_family, font_size, font_style});
}

void TextTicker::build_canvas() {
  const bool border = canvas_border_enabled;
  tk.call({"canvas", canvas, "-height", ticker_height, "-background", bg_color, "-highlightthickness",
           border ? 2 : 0, "-highlightbackground", "#4a4a4a", "-highlightcolor", "#6a6a6a", "-relief",
           border ? "raised" : "flat", "-borderwidth", 0});
  tk.call({"pack", canvas, "-side", "top", "-fill", "x"});
}

}  // namespace orv
