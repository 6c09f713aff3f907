#pragma once
// The appearance dialogs: font family, size and style, text and background
// colour, scroll speed. Each writes the strip's settings it asks for and then
// has the strip show them. Also the choices the font family and font style
// dialogs offer, and the themed drop-down look both dialogs set when they
// open. UI thread only.
#include <string>
#include <vector>

#include "dialogs/dialog_commands.hpp"
#include "dialogs/questions.hpp"
#include "settings/settings_table.hpp"
#include "ticker/strip.hpp"

namespace orv {

class AppearanceDialogs {
 public:
  AppearanceDialogs(Strip& strip, Questions& questions, StripSettings& settings)
      : strip_(strip), questions_(questions), s_(settings), commands_(strip.tk) {}

  void select_font();
  void set_font_size();
  void select_font_style();
  void select_text_color();
  void select_bg_color();
  void set_scroll_speed();
  // The APPLY buttons of the two list dialogs: an empty choice changes
  // nothing; either way `window` closes.
  void apply_font(const std::string& family, const std::string& window);
  void apply_font_style(const std::string& style, const std::string& window);

 private:
  Strip& strip_;
  Questions& questions_;
  StripSettings& s_;
  DialogCommands commands_;  // the list dialogs' buttons
};

}  // namespace orv

namespace orv::appearance {

// The 52 families offered, whether or not they are installed: a family the
// system lacks is drawn in the toolkit's substitute font.
const std::vector<std::string>& font_families();
// "normal", "bold", "italic", "bold italic".
const std::vector<std::string>& font_styles();

// The vertical gaps of a list dialog, in pixels: the content area's padding,
// the gap under the label, the space around the drop-down and its inner
// padding, the space around the button row.
struct Spacing {
  int content_pad = 20;
  int label_gap = 10;
  int list_pad = 5;
  int list_ipad = 8;
  int buttons_pad = 20;
  int total() const { return 2 * content_pad + label_gap + 2 * list_pad + 2 * list_ipad + 2 * buttons_pad; }
};

// The dialog's height is fixed. With large fonts (a substitute for Segoe UI, a
// dense screen) the designed gaps and the widgets' own heights can exceed it,
// and the geometry manager would then unmap the drop-down. The gaps shrink in
// proportion until everything fits; with room to spare they stay as designed.
Spacing fit_spacing(int window_height, int band_height, int label_height, int list_height, int button_height);

inline constexpr const char* kFamilyDialogTitle = "🔤 Select Font Family";
inline constexpr const char* kStyleDialogTitle = "✨ Select Font Style";

}  // namespace orv::appearance
