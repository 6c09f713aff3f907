// The scroll loop: one pixel per tick in the text's direction, wrapping at
// the strip's edges; each tick arms the next.
#include "ticker/layout_rules.hpp"
#include "ticker/text_ticker.hpp"
#include "util/console.hpp"

namespace orv {

void TextTicker::scroll_text() {
  // The tick is guarded as a whole: a failing step is reported once (not a
  // hundred times a second) and the next tick is armed all the same, so the
  // strip never stops for good.
  try {
    // Content items first: they may change the strip's height and the text.
    content_queue_.content_step();
    const StripSettings& s = settings_.strip;
    const std::optional<Direction> direction = s.text_direction.known();
    const int W = tk.screen_width();
    const int h = ticker_height_;
    std::vector<int> b = text_box();
    if (b.size() == 4) {
      layout::Box box{b[0], b[1], b[2], b[3]};
      const bool vertical = layout::is_vertical(direction);
      int cx = 0;
      double y = 0;
      if (vertical) {
        cx = calculate_text_center_x();
        const std::vector<double> c = text_coords();
        const int middle = h / 2;
        y = c.size() >= 2 ? c[1] : middle;
      }
      layout::TickPlan plan = layout::plan_scroll_tick(direction, box, W, h, cx, y);
      if (long_text_) {
        // The shadow follows the text: the plan places it kShadowOffset away.
        if (plan.text_to) place_text(plan.text_to->x, plan.text_to->y);
      } else {
        if (plan.text_to) tk.call({canvas_obj_, coords_obj_, text_id_, plan.text_to->x, plan.text_to->y});
        if (plan.shadow_to) tk.call({canvas_obj_, coords_obj_, text_shadow_id_, plan.shadow_to->x, plan.shadow_to->y});
      }
      if (plan.dx || plan.dy) move_text(plan.dx, plan.dy);
    }
    if (settings_.led.led_enabled) led_.send_to_led(shown_text());
    last_tick_failure_.clear();
  } catch (const std::exception& e) {
    if (last_tick_failure_ != e.what()) {
      last_tick_failure_ = e.what();
      console_line(std::string("Scroll tick error: ") + e.what());
    }
  }
  // Paced from when this tick was due, so that the time the tick and the
  // wake-up took does not slow the strip down.
  scroll_timer_.start_next(settings_.strip.scroll_speed, [this] { scroll_text(); });
}

void TextTicker::set_text_direction(Direction direction) {
  settings_.strip.text_direction = direction;
  const int W = tk.screen_width();
  const int h = ticker_height_;
  layout::AnchorPoint a = layout::anchor_point(direction, W, h, calculate_text_center_x());
  tk.call({canvas, "itemconfigure", text_id_, "-anchor", a.anchor});
  tk.call({canvas, "itemconfigure", text_shadow_id_, "-anchor", a.anchor});
  // A long text's box follows the new anchor (one still being measured
  // takes it when done).
  if (long_text_ && !measuring_) place_long_box();
  place_text(a.text.x, a.text.y);
  content_queue_.direction_changed();
}

}  // namespace orv
