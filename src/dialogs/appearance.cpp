// Font family, size and style, text and background colour, scroll speed.
#include "ticker/text_ticker.hpp"

namespace orv {

void TextTicker::select_font() {}
void TextTicker::set_font_size() {}
void TextTicker::select_font_style() {}
void TextTicker::select_text_color() {}
void TextTicker::select_bg_color() {}
void TextTicker::set_scroll_speed() {}
void TextTicker::apply_font(const std::string&, const std::string&) {}
void TextTicker::apply_font_style(const std::string&, const std::string&) {}

}  // namespace orv
