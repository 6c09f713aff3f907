#pragma once
// TextTicker: the one object that holds the running ticker's state. The saved
// fields come from the settings table (Settings); the rest are working fields.
// Subsystems with state of their own are components owned here (the text file
// source, the logo, the effects, the LED output); every operation keeps the
// name the system knows it by, wherever it lives.
//
// UI thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/raise_pacer.hpp"
#include "dialogs/dialog_commands.hpp"
#include "dialogs/questions.hpp"
#include "effects/effects.hpp"
#include "led/led_output.hpp"
#include "logo/logo.hpp"
#include "settings/settings_table.hpp"
#include "ticker/item_id.hpp"
#include "ticker/text_source.hpp"
#include "tk/interp.hpp"
#include "tk/timer.hpp"
#include "tk/desktop.hpp"

namespace orv {

struct TickerOptions {
  std::filesystem::path settings_file;  // SETTINGS_FILE
  Questions* questions = nullptr;       // nullptr: the real Tk questions
};

class TextTicker : public Settings {
 public:
  // Builds the strip on the root window "." (see the constructor's steps in
  // text_ticker.cpp). Throws what loading the settings throws.
  TextTicker(tk::Interp& tk, TickerOptions options);
  ~TextTicker();
  TextTicker(const TextTicker&) = delete;
  TextTicker& operator=(const TextTicker&) = delete;

  tk::Interp& tk;
  const std::string root = ".";
  const std::string canvas = ".c";
  const std::filesystem::path SETTINGS_FILE;
  Questions& questions();

  // --- layout and text (ticker/layout.cpp) ---
  bool is_expanded = false;
  int ticker_height = 60;
  int user_selected_height = 60;
  int text_shadow_id = 0;
  int text_id = 0;
  int calculate_ticker_height() const;
  int calculate_text_center_x();
  // The text at (x, y) and its shadow one offset down and right.
  void place_text(double x, double y);
  void adjust_ticker_height();
  void update_text();
  tk::Obj font() const;  // (font_family, font_size, font_style) as a Tk font

  // --- scroll loop (ticker/scroll.cpp) ---
  void scroll_text();
  void set_text_direction(const std::string& direction);

  // Content queue: items shown in turn instead of the text. Nothing fills it,
  // so the scroll loop never reaches it; the fields exist for the height rule.
  std::vector<std::string> rich_content_queue;
  int current_content_index = 0;
  bool dynamic_height_active = false;

  // --- settings (settings/settings_store.cpp) ---
  void load_settings();
  void save_settings();
  void apply_loaded_effects();

  // --- window, menu, About (app/) ---
  std::string menu = ".menu";
  std::string logo_anim_var = "::orvanta::logo_anim_var";
  std::string canvas_border_var = "::orvanta::canvas_border_var";
  std::string led_enabled_var = "::orvanta::led_enabled_var";
  std::optional<int> _x, _y;  // press point of a drag
  void show_menu(int x_root, int y_root);
  void close_ticker();
  void toggle_expand();
  void start_move(int x, int y);
  void move_window(int x, int y);
  void stop_move();
  void toggle_canvas_border();
  void show_about();
  void handle_ipc_message(const std::string& message);
  // Sets a menu check variable (the toolkit's boolean).
  void set_check_var(const std::string& var, bool value);
  bool get_check_var(const std::string& var);

  // --- appearance dialogs (dialogs/appearance.cpp) ---
  void select_font();
  void set_font_size();
  void select_font_style();
  void select_text_color();
  void select_bg_color();
  void set_scroll_speed();
  void apply_font(const std::string& family, const std::string& window);
  void apply_font_style(const std::string& style, const std::string& window);

  // --- components ---
  TextSource text_source;
  Logo logo_ctl;
  Effects effects;
  LedOutput led;

 private:
  void build_canvas();
  void build_menu();
  void bind_events();
  // After a change in the stacking of the screen's windows: raise the strip
  // again when a foreign window covers it, paced by raise_pacer_.
  void keep_on_top();
  void raise_on_top();

  TickerOptions options_;
  std::unique_ptr<Questions> own_questions_;
  tk::Timer scroll_timer_;
  tk::Timer apply_effects_timer_;
  tk::Timer focus_timer_;
  std::unique_ptr<tk::desktop::FocusKeeper> focus_keeper_;  // the strip's and the dialogs' X focus
  tk::TimerSet refresh_timers_;
  tk::Timer raise_timer_;  // the pending check or paced raise of keep_on_top
  RaisePacer raise_pacer_;
  int64_t last_stack_check_ = INT64_MIN / 2;  // steady-clock ms of keep_on_top's last check
  std::unique_ptr<tk::desktop::StackWatch> stack_watch_;
  std::vector<tk::Command> commands_;
  DialogCommands dialog_commands_{tk};  // the font dialogs' buttons
  // Cached words of the scroll tick's calls.
  tk::Obj canvas_obj_, bbox_obj_, move_obj_, coords_obj_;
  std::string last_tick_failure_;
};

}  // namespace orv
