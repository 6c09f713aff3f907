#pragma once
// The logo at the left end of the strip: its placement over a clip rectangle,
// and its spin and roll animations.
#include <memory>
#include <optional>
#include <string>

#include "images/picture.hpp"
#include "ticker/item_id.hpp"
#include "tk/photo.hpp"

namespace orv {

class TextTicker;

class Logo {
 public:
  explicit Logo(TextTicker& t) : t_(t) {}

  std::unique_ptr<tk::Photo> logo;  // the picture the logo item shows now
  ItemId logo_id;
  int logo_width = 0;
  int logo_x = 0;
  const int logo_padding = 20;
  ItemId logo_clip_rect;
  std::optional<images::Rgba> logo_original_image;

  void load_logo();
  void load_logo_image(const std::string& file_path);
  // The animation of the current mode, when animations are on and a logo is placed.
  void start_current_animation();

  void toggle_logo_animation();
  void set_logo_animation_mode(const std::string& mode);
  void set_logo_animation_interval();

 private:
  TextTicker& t_;
};

}  // namespace orv
