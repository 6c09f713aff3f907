/*
 * Passes the content queue's strip calls straight to the ticker. It holds no state of its own, so
 * each query reads the ticker's current fields, and the ticker must outlive it.
 */
#include "ticker/ticker_content_strip.hpp"

#include "ticker/layout_rules.hpp"
#include "ticker/text_ticker.hpp"

namespace orv {

TickerContentStrip::TickerContentStrip(TextTicker& t) : ContentStrip(t.tk), t_(t) {}

int TickerContentStrip::height() const { return t_.ticker_height; }
int TickerContentStrip::user_selected_height() const { return t_.user_selected_height; }
bool TickerContentStrip::dynamic_height_active() const { return t_.dynamic_height_active; }
void TickerContentStrip::enlarge_for_content(int height) {
  // Only ever grows: at height 60, a request for 48 or 60 is ignored, while 90 goes through.
  if (height > t_.ticker_height) t_.set_content_height(height, true);
}
void TickerContentStrip::revert_to_normal_height() {
  // Without content holding the strip taller, this does nothing.
  if (t_.dynamic_height_active) t_.set_content_height(t_.user_selected_height, false);
}
int TickerContentStrip::text_id() const { return t_.text_id; }
int TickerContentStrip::text_shadow_id() const { return t_.text_shadow_id; }
const std::string& TickerContentStrip::direction() const { return t_.text_direction; }
std::vector<int> TickerContentStrip::text_box() {
  std::vector<int> box;
  // An empty result gives an empty vector, so check the size before indexing.
  for (const tk::Obj& v : t_.text_bbox()) box.push_back(v.as_int());
  return box;
}
void TickerContentStrip::place_text(double x, double y) { t_.place_text(x, y); }
int TickerContentStrip::calculate_text_center_x() { return t_.calculate_text_center_x(); }
void TickerContentStrip::set_text_shown(bool shown) {
  // Hidden by an empty fill, not by the hidden state: a hidden item has no
  // box, and the scroll tick and the exit tests follow the text's box.
  t_.text_hidden = !shown;
  // The colour is read at the time of the call, so one changed while hidden appears on showing.
  t_.tk.call({t_.canvas, "itemconfigure", t_.text_id, "-fill", shown ? t_.text_color : std::string()});
  t_.tk.call({t_.canvas, "itemconfigure", t_.text_shadow_id, "-fill",
              shown ? layout::shadow_color(t_.bg_color) : std::string()});
}
// A reference to the live string: copy it before show_text if the old text is needed later.
const std::string& TickerContentStrip::text_content() const { return t_.text_content; }
void TickerContentStrip::show_text(const std::string& text) {
  // Stored first, because update_text takes no argument.
  t_.text_content = text;
  t_.update_text();
}
content::StripLook TickerContentStrip::look() const {
  return {t_.font_family, t_.font_size, t_.font_style, t_.text_color};
}
Questions& TickerContentStrip::questions() { return t_.questions(); }

}  // namespace orv
