#pragma once
// The strip as the ticker's components see it: the interpreter, the window
// and canvas names, the strip's size, the text item and its shadow, and the
// few operations on them that a component may ask for. The ticker implements
// it; a component gets it at construction together with its own group of the
// settings (settings_table.hpp), never the whole ticker, so that its
// constructor tells what it may touch.
//
// Every canvas item a component draws goes on `canvas`; it owns those items
// and their photos. UI thread only.
#include <optional>
#include <string>
#include <vector>

#include "ticker/item_id.hpp"
#include "tk/interp.hpp"

namespace orv {

class Strip {
 public:
  explicit Strip(tk::Interp& interp) : tk(interp) {}
  Strip(const Strip&) = delete;
  Strip& operator=(const Strip&) = delete;

  tk::Interp& tk;
  const std::string root = ".";     // the strip's borderless toplevel
  const std::string canvas = ".c";  // the canvas that fills it

  // --- size ---
  // The strip's width, the screen's, read afresh.
  int width() { return tk.screen_width(); }
  // The canvas's height (ticker_height): the height rule of the font, or more
  // while content needs it. The expanded window does not change it.
  virtual int height() const = 0;
  // The height the font asks for, to which the strip returns after content.
  virtual int user_selected_height() const = 0;
  // Content taller than the text enlarges the strip for a while: to `height`,
  // when that is above height(). Window and canvas take the new height at the
  // window's present place (an expanded window the expanded proportion of
  // it), the text and shadow are re-placed for it, the logo and the effects
  // are built again for it as after a font change, and a font change leaves
  // the height alone until revert_to_normal_height, which returns in the same
  // way to user_selected_height, the height of the font chosen meanwhile when
  // that differs by more than the re-layout's tolerance.
  virtual bool dynamic_height_active() const = 0;
  virtual void enlarge_for_content(int height) = 0;
  virtual void revert_to_normal_height() = 0;

  // --- the text and its shadow ---
  // Their canvas items; both exist for the life of the strip.
  virtual int text_id() const = 0;
  virtual int text_shadow_id() const = 0;
  // The text at (x, y) and its shadow layout::kShadowOffset right and down.
  virtual void place_text(double x, double y) = 0;
  // The x on which vertical text centres: the middle of the room right of
  // the logo.
  virtual int calculate_text_center_x() = 0;
  // Hides both (content drawn in their place) or shows them again. Hidden,
  // they go on moving with the scroll loop.
  virtual void set_text_shown(bool shown) = 0;
  // The topmost item of the text's layer, which the logo's clip rectangle
  // covers: the content item drawn last while one shows, else the text item.
  virtual int text_layer_top() const = 0;
  // The text item's bounding box (x1, y1, x2, y2), shown or hidden; empty
  // when it has none.
  virtual std::vector<int> text_box() = 0;
  // Where the text stands: (x, y) as place_text set it and the scroll loop
  // moved it. A long text's items hold only the part of it on show
  // (text_excerpt.hpp), so their own coordinates say less.
  virtual std::vector<double> text_coords() = 0;
  // Shows `text` on the strip (and the LED display) in place of text_content,
  // which stays as it is and is what the settings save; empty: text_content
  // again.
  virtual void show_instead_of_text(std::optional<std::string> text) = 0;
  // After a change of text_content, the font or the text colour: the items
  // take them and the strip's height follows the font.
  virtual void update_text() = 0;
  // After a change of bg_color: the canvas, the logo's clip rectangle and the
  // effects take the new colour (the shadow at the next update_text).
  virtual void repaint_background() = 0;

  // --- the logo's items, where the stacking order needs them ---
  virtual ItemId logo_id() const = 0;
  virtual ItemId logo_clip_rect() const = 0;

 protected:
  ~Strip() = default;
};

}  // namespace orv
