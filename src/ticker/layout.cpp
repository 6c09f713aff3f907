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
  tk.call({"wm", "geometry", root,
           std::to_string(W) + "x" + std::to_string(ticker_height) + "+0+" + std::to_string(window_y)});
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
    tk.call({"wm", "geometry", root,
             std::to_string(W) + "x" + std::to_string(expanded) + "+0+" + std::to_string(window_y)});
  }
}

std::vector<tk::Obj> TextTicker::text_bbox() {
  if (!text_hidden) return tk.call({canvas_obj_, bbox_obj_, text_id}).elements();
  // An item without fill has no box: it gets its colour back for the
  // question. Nothing is drawn in between (redraws wait for idle time).
  tk.call({canvas, "itemconfigure", text_id, "-fill", text_color});
  std::vector<tk::Obj> box = tk.call({canvas_obj_, bbox_obj_, text_id}).elements();
  tk.call({canvas, "itemconfigure", text_id, "-fill", ""});
  return box;
}

void TextTicker::set_content_height(int height, bool enlarged) {
  dynamic_height_active = enlarged;
  ticker_height = height;
  std::vector<tk::Obj> coords = tk.call({canvas, "coords", text_id}).elements();
  const int W = tk.screen_width();
  const int window_y = tk.call({"winfo", "y", root}).as_int();
  tk.call({"wm", "geometry", root,
           std::to_string(W) + "x" + std::to_string(ticker_height) + "+0+" + std::to_string(window_y)});
  tk.call({canvas, "configure", "-height", ticker_height});
  const double half = ticker_height / 2;
  if (layout::is_vertical(text_direction)) {
    place_text(calculate_text_center_x(), coords.size() >= 2 ? coords[1].as_double() : half);
  } else {
    place_text(coords.size() >= 2 ? coords[0].as_double() : 800, half);
  }
}

void TextTicker::update_text() {
  const std::string none;
  tk.call({canvas, "itemconfigure", text_id, "-text", text_content, "-font", font(), "-fill",
           text_hidden ? none : text_color});
  tk.call({canvas, "itemconfigure", text_shadow_id, "-text", text_content, "-font", font(), "-fill",
           text_hidden ? none : layout::shadow_color(bg_color)});
  adjust_ticker_height();
}

}  // namespace orv
