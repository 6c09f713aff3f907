// The strip's height, the centre of vertical text, re-layout and refresh.
#include <cmath>

#include "ticker/layout_rules.hpp"
#include "ticker/text_ticker.hpp"

namespace orv {

int TextTicker::calculate_ticker_height() const { return layout::ticker_height_for(font_size); }

int TextTicker::calculate_text_center_x() {
  return layout::text_center_x(tk.screen_width(), logo_ctl.logo_x, logo_ctl.logo_width);
}

void TextTicker::place_text(double x, double y) {
  const int s = layout::kShadowOffset;
  tk.call({canvas, "coords", text_id, x, y});
  tk.call({canvas, "coords", text_shadow_id, x + s, y + s});
}

void TextTicker::adjust_ticker_height() {
  int new_height = calculate_ticker_height();
  if (std::abs(new_height - ticker_height) <= layout::kHeightTolerance || dynamic_height_active) return;
  ticker_height = new_height;
  user_selected_height = new_height;

  std::vector<tk::Obj> coords = tk.call({canvas, "coords", text_id}).elements();
  double keep_x = coords.size() >= 2 ? coords[0].as_double() : 800;
  int W = tk.screen_width();
  int window_y = tk.call({"winfo", "y", root}).as_int();
  const std::string left = "+" + std::to_string(tk.screen_x()) + "+";
  tk.call({"wm", "geometry", root, std::to_string(W) + "x" + std::to_string(ticker_height) + left + std::to_string(window_y)});
  tk.call({canvas, "configure", "-height", ticker_height});

  const double half = ticker_height / 2;
  if (layout::is_vertical(text_direction)) {
    place_text(calculate_text_center_x(), coords.size() >= 2 ? coords[1].as_double() : half);
  } else {
    place_text(keep_x, half);
  }

  if (logo_path && !logo_path->empty()) {
    logo_ctl.load_logo_image(*logo_path);
    if (logo_ctl.logo_clip_rect) tk.try_call({canvas, "raise", *logo_ctl.logo_clip_rect, text_id});
    if (logo_ctl.logo_id) tk.try_call({canvas, "raise", *logo_ctl.logo_id});
  }

  if (is_expanded) {
    int expanded = static_cast<int>(ticker_height * 1.5);
    tk.call({"wm", "geometry", root, std::to_string(W) + "x" + std::to_string(expanded) + left + std::to_string(window_y)});
  }
}

void TextTicker::update_text() {
  tk.call({canvas, "itemconfigure", text_id, "-text", text_content, "-font", font(), "-fill", text_color});
  tk.call({canvas, "itemconfigure", text_shadow_id, "-text", text_content, "-font", font(), "-fill",
           layout::shadow_color(bg_color)});
  adjust_ticker_height();
}

}  // namespace orv
