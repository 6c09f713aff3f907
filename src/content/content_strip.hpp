#pragma once
// The strip as the content queue sees it: the interpreter, the window and
// canvas names, the strip's size, the text item and its shadow, the look the
// items copy, and the few operations on them that the queue may ask for. The
// ticker implements it; the queue gets nothing else of the ticker.
//
// UI thread only.
#include <string>
#include <vector>

#include "dialogs/questions.hpp"
#include "tk/interp.hpp"

namespace orv::content {

// The ticker's font and colours, as content items copy them.
struct StripLook {
  std::string font_family;
  int font_size = 24;
  std::string font_style;
  std::string text_color;
};

class ContentStrip {
 public:
  explicit ContentStrip(tk::Interp& interp) : tk(interp) {}
  ContentStrip(const ContentStrip&) = delete;
  ContentStrip& operator=(const ContentStrip&) = delete;

  tk::Interp& tk;
  const std::string root = ".";     // the strip's borderless toplevel
  const std::string canvas = ".c";  // the canvas that fills it

  // --- size ---
  int width() { return tk.screen_width(); }
  int screen_height() { return tk.screen_height(); }
  // The canvas's height (ticker_height).
  virtual int height() const = 0;
  // The height the font asks for, to which the strip returns after content.
  virtual int user_selected_height() const = 0;
  // Content taller than the text enlarges the strip for a while: to `height`,
  // only when that is above height(). Window and canvas take the new height
  // at the window's present place, the text and shadow are re-placed for it,
  // and a font change leaves the height alone until revert_to_normal_height,
  // which returns to user_selected_height in the same way.
  virtual bool dynamic_height_active() const = 0;
  virtual void enlarge_for_content(int height) = 0;
  virtual void revert_to_normal_height() = 0;

  // --- the text and its shadow ---
  virtual int text_id() const = 0;
  virtual int text_shadow_id() const = 0;
  // "left", "right", "up" or "down" (anything else: the text stands still).
  virtual const std::string& direction() const = 0;
  // The text item's bounding box (x1, y1, x2, y2), shown or hidden; empty
  // when it has none.
  virtual std::vector<int> text_box() = 0;
  // The text at (x, y) and its shadow offset right and down.
  virtual void place_text(double x, double y) = 0;
  // The x on which vertical text centres.
  virtual int calculate_text_center_x() = 0;
  // Hides both (content drawn in their place) or shows them again.
  virtual void set_text_shown(bool shown) = 0;
  // text_content, which the LED output also reads.
  virtual const std::string& text_content() const = 0;
  // Replaces text_content and refreshes both items (update_text).
  virtual void show_text(const std::string& text) = 0;
  virtual StripLook look() const = 0;

  // The modal questions (file dialog, prompts, message boxes).
  virtual Questions& questions() = 0;

 protected:
  ~ContentStrip() = default;
};

}  // namespace orv::content
