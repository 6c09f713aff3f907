// A long text on the strip: its items hold the excerpt of it around the
// strip (text_excerpt.hpp), and the ticker keeps where the whole text stands.
#include "ticker/layout_rules.hpp"
#include "ticker/text_ticker.hpp"
#include "util/numeric.hpp"

namespace orv {

std::vector<double> TextTicker::text_coords() {
  if (long_text_) return {long_text_->x, long_text_->y};
  std::vector<double> xy;
  for (const tk::Obj& v : tk.call({canvas_obj_, coords_obj_, text_id_}).elements()) xy.push_back(v.as_double());
  return xy;
}

int TextTicker::char_advance(std::string_view ch) {
  auto it = advances_.find(std::string(ch));
  if (it != advances_.end()) return it->second;
  const int w = tk.call({"font", "measure", font(), std::string(ch)}).as_int();
  advances_.emplace(std::string(ch), w);
  return w;
}

void TextTicker::set_item_text(const std::string& text) {
  const std::vector<double> at = text_coords();
  const double x = at.size() >= 2 ? at[0] : 0, y = at.size() >= 2 ? at[1] : 0;
  if (!layout::drawn_by_excerpt(text)) {
    const bool was_long = long_text_.has_value();
    long_text_.reset();
    tk.call({canvas, "itemconfigure", text_id_, "-text", text});
    tk.call({canvas, "itemconfigure", text_shadow_id_, "-text", text});
    if (was_long) place_text(x, y);
    return;
  }
  // The whole text once on the text item, for its box; the excerpt replaces
  // it at once. The shadow never holds more than the excerpt.
  long_text_.reset();
  tk.call({canvas, "itemconfigure", text_shadow_id_, "-text", ""});
  tk.call({canvas, "coords", text_id_, x, y});
  tk.call({canvas, "itemconfigure", text_id_, "-text", text});
  const std::vector<int> b = item_box();
  tk.call({canvas, "itemconfigure", text_id_, "-text", ""});

  const std::string f = font().str();
  if (f != advance_font_) {
    advances_.clear();
    advance_font_ = f;
  }
  const int line_height = tk.call({"font", "metrics", font(), "-linespace"}).as_int();
  layout::TextMeasure measure(text, line_height, [this](std::string_view ch) { return char_advance(ch); });
  LongText t{std::move(measure), x, y, 0, 0, 0, 0, {}};
  if (b.size() == 4) {
    t.x1 = b[0] - saturate_to_int(x);
    t.y1 = b[1] - saturate_to_int(y);
    t.x2 = b[2] - saturate_to_int(x);
    t.y2 = b[3] - saturate_to_int(y);
  }
  long_text_.emplace(std::move(t));
  cut_excerpt(true);
}

void TextTicker::move_text(double dx, double dy) {
  tk.call({canvas_obj_, move_obj_, text_id_, dx, dy});
  tk.call({canvas_obj_, move_obj_, text_shadow_id_, dx, dy});
  if (!long_text_) return;
  long_text_->x += dx;
  long_text_->y += dy;
  cut_excerpt(false);
}

void TextTicker::cut_excerpt(bool force) {
  LongText& t = *long_text_;
  // The window in the text's coordinates (an expanded one at most this
  // high), and the excerpt cut for it with room on every side.
  const double W = tk.screen_width();
  const double H = layout::expanded_height(ticker_height_);
  const double left = t.x + t.x1, top = t.y + t.y1;
  const layout::Rect view{-left, -top, W - left, H - top};
  if (!force && t.cover.contains(view)) return;
  t.cover = {view.x1 - W / 2, view.y1 - H, view.x2 + W / 2, view.y2 + H};
  const layout::Excerpt e = t.measure.excerpt(t.cover);

  // The excerpt's box where its part stands in the whole text's box: both
  // items take the same offset from their place.
  tk.call({canvas, "itemconfigure", text_id_, "-text", e.text});
  tk.call({canvas, "itemconfigure", text_shadow_id_, "-text", e.text});
  tk.call({canvas, "coords", text_id_, t.x, t.y});
  const std::vector<int> b = item_box();
  double x = t.x, y = t.y;
  if (b.size() == 4) {
    x += left + e.x - b[0];
    y += top + static_cast<double>(e.first_line) * t.measure.line_height() - b[1];
  }
  const int s = layout::kShadowOffset;
  tk.call({canvas, "coords", text_id_, x, y});
  tk.call({canvas, "coords", text_shadow_id_, x + s, y + s});
}

}  // namespace orv
