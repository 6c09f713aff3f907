// A long text on the strip: its items hold the excerpt of it around the
// strip (text_excerpt.hpp), and the ticker keeps where the whole text stands.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ticker/layout_rules.hpp"
#include "ticker/text_ticker.hpp"
#include "util/numeric.hpp"

namespace orv {

namespace {
// One slice of a long text's measure: a few milliseconds, so that the strip
// keeps moving while a text of many megabytes is measured. A text up to this
// size is measured at once.
constexpr size_t kMeasureSliceBytes = size_t{2} << 20;
// The pause between slices lets the toolkit redraw the strip (its redraw
// waits for a moment with nothing else due).
constexpr int kMeasurePauseMs = 1;
}  // namespace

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
  // Whatever was being measured is of a text no longer shown.
  measure_timer_.cancel();
  measuring_.reset();
  if (!layout::long_enough(text)) {
    set_whole_text(text);
    return;
  }
  const std::string f = font().str();
  if (f != advance_font_) {
    advances_.clear();
    advance_font_ = f;
  }
  const int line_height = tk.call({"font", "metrics", font(), "-linespace"}).as_int();
  measuring_ = std::make_unique<layout::TextMeasure>(layout::TextMeasure::InSteps{}, text, line_height,
                                                     [this](std::string_view ch) { return char_advance(ch); });
  measure_long_text();
}

void TextTicker::set_whole_text(const std::string& text) {
  const std::vector<double> at = text_coords();
  const double x = at.size() >= 2 ? at[0] : 0, y = at.size() >= 2 ? at[1] : 0;
  const bool was_long = long_text_.has_value();
  long_text_.reset();
  tk.call({canvas, "itemconfigure", text_id_, "-text", text});
  tk.call({canvas, "itemconfigure", text_shadow_id_, "-text", text});
  if (was_long) place_text(x, y);
}

void TextTicker::measure_long_text() {
  if (!measuring_->step(kMeasureSliceBytes)) {
    measure_timer_.start(kMeasurePauseMs, [this] { measure_long_text(); });
    return;
  }
  if (measuring_->measurable()) {
    show_measured_text();
    return;
  }
  // A tab, a NUL or bytes that are not UTF-8: the toolkit lays it out.
  measuring_.reset();
  set_whole_text(shown_text());
}

void TextTicker::show_measured_text() {
  const std::vector<double> at = text_coords();
  const double x = at.size() >= 2 ? at[0] : 0, y = at.size() >= 2 ? at[1] : 0;
  std::unique_ptr<layout::TextMeasure> m = std::move(measuring_);
  long_text_.reset();
  long_text_.emplace(LongText{std::move(*m), x, y, 0, 0, 0, 0, {}});
  place_long_box();
}

void TextTicker::place_long_box() {
  // The whole text's box as the toolkit would give it, from the measure and
  // the item's own anchor and cursor widths.
  LongText& t = *long_text_;
  const std::string anchor = tk.call({canvas, "itemcget", text_id_, "-anchor"}).str();
  const int cursor = tk.call({canvas, "cget", "-insertwidth"}).as_int();
  const int border = tk.call({canvas, "cget", "-selectborderwidth"}).as_int();
  // (Kept within an int, as the toolkit's own box is, for a text of tens
  // of millions of lines.)
  const int height = static_cast<int>(std::min<int64_t>(
      static_cast<int64_t>(t.measure.line_count()) * t.measure.line_height(), std::numeric_limits<int>::max() / 2));
  const layout::Rect box =
      layout::text_item_box(anchor, 0, 0, t.measure.width(), height, std::max((cursor + 1) / 2, border));
  t.x1 = saturate_to_int(box.x1);
  t.y1 = saturate_to_int(box.y1);
  t.x2 = saturate_to_int(box.x2);
  t.y2 = saturate_to_int(box.y2);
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
  // The text shown before a measure under way may be gone.
  if (measuring_) return;
  LongText& t = *long_text_;
  // The window in the text's coordinates (an expanded one at most this
  // high), and the excerpt cut for it with room on every side.
  const double W = tk.screen_width();
  const double H = layout::expanded_height(ticker_height_);
  const double left = std::floor(t.x + 0.5) + t.x1, top = std::floor(t.y + 0.5) + t.y1;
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
