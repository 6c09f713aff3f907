#pragma once
// The dark context menu and its four cascades: their entries, colours and
// fonts. Every entry runs one operation of MenuCommands (the ticker's), and
// the three check entries tick the variables in MenuVars. The menu knows the
// closed sets by their entries: the direction and animation-mode entries
// pass the enum value itself.
#include <string>
#include <vector>

#include "logo/logo_mode.hpp"
#include "ticker/direction.hpp"
#include "tk/interp.hpp"
#include "tk/variable.hpp"

namespace orv {

class MenuCommands {
 public:
  virtual void load_text_file() = 0;
  virtual void load_logo() = 0;
  // The "📋 Content Queue" cascade.
  virtual void add_text_with_icon() = 0;
  virtual void add_image() = 0;
  virtual void add_report() = 0;
  virtual void add_marker() = 0;
  virtual void show_queue() = 0;
  virtual void clear_queue() = 0;
  virtual void select_font() = 0;
  virtual void set_font_size() = 0;
  virtual void select_font_style() = 0;
  virtual void select_text_color() = 0;
  virtual void select_bg_color() = 0;
  virtual void set_scroll_speed() = 0;
  virtual void set_text_direction(Direction direction) = 0;
  virtual void toggle_logo_animation() = 0;
  virtual void set_logo_animation_mode(LogoMode mode) = 0;
  virtual void set_logo_animation_interval() = 0;
  virtual void show_transparency_menu() = 0;
  virtual void toggle_canvas_border() = 0;
  virtual void toggle_led_display() = 0;
  virtual void setup_serial_led() = 0;
  virtual void setup_network_led() = 0;
  virtual void setup_android_led() = 0;
  virtual void show_led_settings() = 0;
  virtual void show_about() = 0;

 protected:
  ~MenuCommands() = default;
};

struct MenuVars {
  const tk::BoolVar& logo_anim;      // "✨ Enable Animations"
  const tk::BoolVar& canvas_border;  // "🔲 Canvas Border"
  const tk::BoolVar& led_enabled;    // "✨ Enable LED Display"
};

// Builds the menu at `path` and its cascades below it (path + ".queue",
// ".direction", ".logo", ".led"). The entries' commands are appended to `commands`, which
// must keep them as long as the menu exists. Throws tk::TclError.
void build_menu(tk::Interp& tk, const std::string& path, MenuCommands& run, const MenuVars& vars,
                std::vector<tk::Command>& commands);

}  // namespace orv
