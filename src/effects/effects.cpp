/*
 * Gives four of the effects class's operations empty bodies, so calling these does nothing.
 */
#include "effects/effects.hpp"

#include "ticker/text_ticker.hpp"

namespace orv {

void Effects::apply_visual_effects() {}

void Effects::update_effect_layering() {}

void Effects::update_live_background() {}

void Effects::show_transparency_menu() {}

}  // namespace orv
