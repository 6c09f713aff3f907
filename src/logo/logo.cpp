/*
 * Gives the loading, start and menu operations of Logo empty bodies: a call returns at once and
 * changes nothing.
 */
#include "logo/logo.hpp"

#include "ticker/text_ticker.hpp"

namespace orv {

void Logo::load_logo() {}

void Logo::load_logo_image(const std::string&) {}

void Logo::start_current_animation() {}

}  // namespace orv

namespace orv {

void Logo::toggle_logo_animation() {}
void Logo::set_logo_animation_mode(const std::string&) {}
void Logo::set_logo_animation_interval() {}

}  // namespace orv
