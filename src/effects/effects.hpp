#pragma once
// The visual effects: the blurred background, the colour-blend overlay, the
// stacking order of the canvas items, the desktop capture and the effects
// dialog.
#include <memory>
#include <optional>

#include "ticker/item_id.hpp"
#include "tk/photo.hpp"

namespace orv {

class TextTicker;

class Effects {
 public:
  explicit Effects(TextTicker& t) : t_(t) {}

  ItemId blur_background_id;
  ItemId effect_overlay_id;

  void apply_visual_effects();
  void update_effect_layering();
  void update_live_background();
  void show_transparency_menu();

 private:
  TextTicker& t_;
};

}  // namespace orv
