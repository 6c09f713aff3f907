// The strip's height, the centre of vertical text, re-layout and refresh.
#include <cmath>

#include "ticker/layout_rules.hpp"
#include "ticker/text_ticker.hpp"

namespace orv {

int TextTicker::calculate_ticker_height() const {
  // A font the toolkit cannot measure counts as fitting the tabled height.
  int line_space = 0;
  try {
    line_space = tk.call({"font", "metrics", font(), "-linespace"}).as_int();
  } catch (const std::exception&) {
  }
  return layout::ticker_height_for(settings_.strip.font_size, line_space);
}

int TextTicker::calculate_text_center_x() {
  return layout::text_center_x(tk.screen_width(), logo_.logo_x(), logo_.logo_width());
}

void TextTicker::place_text(double x, double y) {
  if (long_text_) {
    move_text(x - long_text_->x, y - long_text_->y);
    return;
  }
  const int s = layout::kShadowOffset;
  tk.call({canvas, "coords", text_id_, x, y});
  tk.call({canvas, "coords", text_shadow_id_, x + s, y + s});
}

void TextTicker::fit_window() {
  // An expanded window stays expanded: the same proportion of the strip's
  // height. The window keeps its y and goes back to the screen's left edge.
  const int window_height = is_expanded_ ? layout::expanded_height(ticker_height_) : ticker_height_;
  const int window_y = tk.call({"winfo", "y", root}).as_int();
  tk.call({"wm", "geometry", root,
           std::to_string(tk.screen_width()) + "x" + std::to_string(window_height) + "+" +
               std::to_string(tk.screen_x()) + "+" + std::to_string(window_y)});
}

void TextTicker::resize_strip(int height) {
  const std::vector<double> coords = text_coords();
  ticker_height_ = height;
  fit_window();
  tk.call({canvas, "configure", "-height", ticker_height_});

  const int half = ticker_height_ / 2;
  if (layout::is_vertical(settings_.strip.text_direction.known())) {
    place_text(calculate_text_center_x(), coords.size() >= 2 ? coords[1] : half);
  } else {
    place_text(coords.size() >= 2 ? coords[0] : 800, half);
  }
  follow_height();
}

void TextTicker::follow_height() {
  // The logo is scaled to the new height, its box covers it again.
  const OptString& logo_path = settings_.logo.logo_path;
  if (logo_path && !logo_path->empty()) {
    logo_.load_logo_image(*logo_path);
    if (logo_.logo_clip_rect()) tk.try_call({canvas, "raise", *logo_.logo_clip_rect(), text_layer_top()});
    if (logo_.logo_id()) tk.try_call({canvas, "raise", *logo_.logo_id()});
  }
  // The effects' pictures are as high as the strip was when they were built.
  const EffectsSettings& e = settings_.effects;
  if (e.gaussian_blur_enabled || e.color_blend_enabled) effects_.apply_visual_effects();
}

void TextTicker::adjust_ticker_height() {
  const int new_height = calculate_ticker_height();
  if (std::abs(new_height - ticker_height_) <= layout::kHeightTolerance || dynamic_height_active_) return;
  user_selected_height_ = new_height;
  resize_strip(new_height);
}

void TextTicker::update_text() {
  const StripSettings& s = settings_.strip;
  const std::string& text = shown_text();
  if (!long_text_ && !measuring_ && !layout::long_enough(text)) {
    tk.call({canvas, "itemconfigure", text_id_, "-text", text, "-font", font(), "-fill", s.text_color});
    tk.call({canvas, "itemconfigure", text_shadow_id_, "-text", text, "-font", font(), "-fill",
             layout::shadow_color(s.bg_color)});
  } else {
    tk.call({canvas, "itemconfigure", text_id_, "-font", font(), "-fill", s.text_color});
    tk.call({canvas, "itemconfigure", text_shadow_id_, "-font", font(), "-fill", layout::shadow_color(s.bg_color)});
    set_item_text(text);
  }
  adjust_ticker_height();
}

void TextTicker::enlarge_for_content(int height) {
  if (height <= ticker_height_) return;
  dynamic_height_active_ = true;
  resize_strip(height);
}

void TextTicker::revert_to_normal_height() {
  if (!dynamic_height_active_) return;
  dynamic_height_active_ = false;
  // A font chosen while the content held the strip takes effect now, as it
  // would have then: the strip returns to the height the font asks for, not
  // to the one it had before, which may be too low for the new letters.
  const int font_height = calculate_ticker_height();
  if (std::abs(font_height - user_selected_height_) > layout::kHeightTolerance) user_selected_height_ = font_height;
  resize_strip(user_selected_height_);
}

void TextTicker::set_text_shown(bool shown) {
  text_hidden_ = !shown;
  const char* state = shown ? "normal" : "hidden";
  tk.call({canvas, "itemconfigure", text_id_, "-state", state});
  tk.call({canvas, "itemconfigure", text_shadow_id_, "-state", state});
}

int TextTicker::text_layer_top() const {
  const std::vector<int>& drawn = content_queue_.rich_content_ids();
  return drawn.empty() ? text_id_ : drawn.back();
}

std::vector<int> TextTicker::text_box() {
  if (long_text_) {
    const LongText& t = *long_text_;
    const int x = static_cast<int>(std::floor(t.x + 0.5)), y = static_cast<int>(std::floor(t.y + 0.5));
    return {x + t.x1, y + t.y1, x + t.x2, y + t.y2};
  }
  return item_box();
}

std::vector<int> TextTicker::item_box() {
  // A hidden item has no box: the text is shown for the question and hidden
  // again. Nothing is drawn in between (redraws wait for idle time).
  if (text_hidden_) tk.call({canvas_obj_, "itemconfigure", text_id_, "-state", "normal"});
  std::vector<tk::Obj> b = tk.call({canvas_obj_, bbox_obj_, text_id_}).elements();
  if (text_hidden_) tk.call({canvas_obj_, "itemconfigure", text_id_, "-state", "hidden"});
  std::vector<int> box;
  box.reserve(b.size());
  for (const tk::Obj& v : b) box.push_back(v.as_int());
  return box;
}

void TextTicker::show_instead_of_text(std::optional<std::string> text) {
  if (instead_of_text_ == text) return;
  instead_of_text_ = std::move(text);
  update_text();
}

}  // namespace orv
