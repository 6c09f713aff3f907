#pragma once
// TextTicker: the running ticker. It owns the strip (window, canvas, the text
// and its shadow), the settings, and the components that do the rest: the
// text file source, the logo, the effects, the LED output, the appearance
// dialogs and the content queue. Each component gets the strip (as the narrow Strip interface), its
// own group of the settings and what else it needs, never the ticker itself.
//
// The ticker keeps the operations the system is known by: the timer steps
// (scroll_text, apply_loaded_effects), the strip's layout (update_text,
// adjust_ticker_height), the window's handling and every menu command, which
// forwards to the component that owns the feature.
//
// UI thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/menu.hpp"
#include "app/raise_pacer.hpp"
#include "content/content_queue.hpp"
#include "content/queue_dialog.hpp"
#include "dialogs/appearance.hpp"
#include "dialogs/questions.hpp"
#include "effects/effects.hpp"
#include "led/led_output.hpp"
#include "logo/logo.hpp"
#include "settings/preferences.hpp"
#include "settings/settings_table.hpp"
#include "ticker/strip.hpp"
#include "ticker/text_excerpt.hpp"
#include "ticker/text_source.hpp"
#include "tk/desktop.hpp"
#include "tk/interp.hpp"
#include "tk/timer.hpp"
#include "tk/variable.hpp"

namespace orv {

// Why the ticker closes: the user asked for it (Escape, or a close request
// from the system or a window manager), the session ends (a signal, the end
// of a Windows session, a console closed), or the display has gone.
enum class Ending { user_close, session_end, display_lost };

struct TickerOptions {
  std::filesystem::path settings_file;  // SETTINGS_FILE
  Questions* questions = nullptr;       // nullptr: the real Tk questions
};

class TextTicker : private Strip, private MenuCommands {
 public:
  // Builds the strip on the root window "." (see the constructor's steps in
  // text_ticker.cpp). Throws what loading the settings throws.
  TextTicker(tk::Interp& tk, TickerOptions options);
  ~TextTicker();
  TextTicker(const TextTicker&) = delete;
  TextTicker& operator=(const TextTicker&) = delete;

  const std::filesystem::path SETTINGS_FILE;
  const std::string menu = ".menu";
  // The menu's check entries' variables.
  const tk::BoolVar logo_anim_var;
  const tk::BoolVar canvas_border_var;
  const tk::BoolVar led_enabled_var;

  // --- the parts ---
  Strip& strip() { return *this; }
  const Strip& strip() const { return *this; }
  Settings& settings() { return settings_; }
  Preferences& preferences() { return preferences_; }
  const Settings& settings() const { return settings_; }
  Questions& questions() { return questions_; }
  TextSource& text_source() { return text_source_; }
  Logo& logo() { return logo_; }
  Effects& effects() { return effects_; }
  LedOutput& led() { return led_; }
  content::ContentQueue& content_queue() { return content_queue_; }
  content::QueueDialogs& queue_dialogs() { return queue_dialogs_; }

  // --- layout and text (ticker/layout.cpp) ---
  int calculate_ticker_height() const;
  int calculate_text_center_x() override;
  void place_text(double x, double y) override;
  void adjust_ticker_height();
  void update_text() override;
  tk::Obj font() const;  // (font_family, font_size, font_style) as a Tk font

  // --- scroll loop (ticker/scroll.cpp) ---
  void scroll_text();
  void set_text_direction(Direction direction) override;

  // --- settings ---
  void load_settings();
  // Writes the settings file; on failure writes "Error saving settings: {e}"
  // on the console and returns that line.
  std::optional<std::string> save_settings();
  // Writes preferences.json; on failure writes "Error saving preferences: {e}"
  // on the console and returns that line.
  std::optional<std::string> save_preferences();
  void apply_loaded_effects();

  // --- window (app/window.cpp) ---
  void show_menu(int x_root, int y_root);
  // The one way the ticker ends, however it is asked to: saves the settings,
  // closes the LED link and destroys the ticker window, which ends the event
  // loop. A failure is reported on the console, and, when the user asked to
  // close, in an "Error" box too; the window goes all the same. With the
  // display gone the window is left alone (nothing can reach it any more).
  void close_ticker(Ending how = Ending::user_close);
  void toggle_expand();
  void start_move(int x, int y);
  void move_window(int x, int y);
  void stop_move();
  void handle_ipc_message(const std::string& message);
  // After a change of the screen or its monitors: the strip spans the primary
  // monitor again, at its top left corner, or where the user dragged it while
  // that still shows on a monitor (tk::desktop::strip_place).
  void follow_screen();

  // --- menu commands, each forwarding to its component ---
  void load_text_file() override { text_source_.load_text_file(); }
  void load_logo() override { logo_.load_logo(); }
  void add_text_with_icon() override { queue_dialogs_.add_text_with_icon(); }
  void add_image() override { queue_dialogs_.add_image(); }
  void add_report() override { queue_dialogs_.add_report(); }
  void add_marker() override { queue_dialogs_.add_marker(); }
  void show_queue() override { queue_dialogs_.show_queue(); }
  void clear_queue() override { queue_dialogs_.clear_queue(); }
  void select_font() override { appearance_.select_font(); }
  void set_font_size() override { appearance_.set_font_size(); }
  void select_font_style() override { appearance_.select_font_style(); }
  void select_text_color() override { appearance_.select_text_color(); }
  void select_bg_color() override { appearance_.select_bg_color(); }
  void set_scroll_speed() override { appearance_.set_scroll_speed(); }
  void toggle_logo_animation() override { logo_.toggle_logo_animation(); }
  void set_logo_animation_mode(LogoMode mode) override { logo_.set_logo_animation_mode(mode); }
  void set_logo_animation_interval() override { logo_.set_logo_animation_interval(); }
  void show_transparency_menu() override { effects_.show_transparency_menu(); }
  void toggle_canvas_border() override;
  void toggle_led_display() override { led_.toggle_led_display(); }
  void setup_serial_led() override { led_.setup_serial_led(); }
  void setup_network_led() override { led_.setup_network_led(); }
  void setup_android_led() override { led_.setup_android_led(); }
  void show_led_settings() override { led_.show_led_settings(); }
  void show_about() override;

 private:
  // The rest of the Strip interface.
  int height() const override { return ticker_height_; }
  int user_selected_height() const override { return user_selected_height_; }
  bool dynamic_height_active() const override { return dynamic_height_active_; }
  void enlarge_for_content(int height) override;
  void revert_to_normal_height() override;
  int text_id() const override { return text_id_; }
  int text_shadow_id() const override { return text_shadow_id_; }
  void set_text_shown(bool shown) override;
  int text_layer_top() const override;
  std::vector<int> text_box() override;
  std::vector<double> text_coords() override;
  void show_instead_of_text(std::optional<std::string> text) override;
  // What the text item shows: text_content, or the content's text in its place.
  const std::string& shown_text() const { return instead_of_text_ ? *instead_of_text_ : settings_.strip.text_content; }
  void repaint_background() override;
  ItemId logo_id() const override { return logo_.logo_id(); }
  ItemId logo_clip_rect() const override { return logo_.logo_clip_rect(); }

  void build_canvas();
  void bind_events();
  // Canvas at `height` and the window at that (expanded: its expanded
  // height), at x 0 and the window's present y, and the text re-placed for
  // the new height; then follow_height.
  void resize_strip(int height);
  // After a change of the strip's height, whatever made it: the logo placed
  // again for the new height, and the effects that are on built again for it.
  void follow_height();
  // The window over the strip: the screen's width, the strip's height (1.5
  // times it while expanded), at the screen's left edge and its present y.
  void fit_window();
  // After a change in the stacking of the screen's windows: raise the strip
  // again when a foreign window covers it, paced by raise_pacer_.
  void keep_on_top();
  void raise_on_top();

  // --- a long text, drawn by excerpt (ticker/long_text.cpp) ---
  // Both items take `text` whole or, when long, an excerpt of it, with the
  // text's place (x, y) kept. A long text is measured first, in slices
  // between the strip's ticks when it is large; until then the items go on
  // showing what they showed.
  void set_item_text(const std::string& text);
  // Both items take `text` whole.
  void set_whole_text(const std::string& text);
  // The long text's box for the text item's anchor, from its measure.
  void place_long_box();
  // The next slice of the measure under way; the text on the items once it
  // is done.
  void measure_long_text();
  void show_measured_text();
  // The text item's own box, shown or hidden (for a long text: its excerpt's).
  std::vector<int> item_box();
  // Moves text and shadow by (dx, dy).
  void move_text(double dx, double dy);
  // A new excerpt when the strip has left the one the items hold (`force`:
  // always), placed where it stands in the whole text.
  void cut_excerpt(bool force);
  // The width of one character in the strip's font, measured once per font.
  int char_advance(std::string_view ch);

  TickerOptions options_;
  std::unique_ptr<Questions> own_questions_;  // when the options bring none
  Questions& questions_;
  Settings settings_;
  Preferences preferences_;
  settings::PreferencesFile preferences_file_;

  // The strip's layout.
  int ticker_height_ = 60;
  int user_selected_height_ = 60;
  bool dynamic_height_active_ = false;  // content holds the strip taller
  bool is_expanded_ = false;            // the window 1.5 times the strip's height
  int text_shadow_id_ = 0;
  int text_id_ = 0;
  bool text_hidden_ = false;                    // content drawn in the text's place
  std::optional<std::string> instead_of_text_;  // a content item's text on show

  // A long text on show: its measure, its place and box, and what the items
  // hold of it. Empty while the items hold the whole text. The measure views
  // shown_text(): every change of that text comes through set_item_text.
  struct LongText {
    layout::TextMeasure measure;
    double x = 0, y = 0;                 // where the whole text stands (the items' coords for a short one)
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // its box, relative to (x, y) rounded to the pixel
    layout::Rect cover;                  // the part of it the excerpt holds
  };
  std::optional<LongText> long_text_;
  // The measure of a long text under way, and its next slice. While it
  // runs, long_text_ (if any) is the text shown before, whose own text may be
  // gone: its items move on, but no new excerpt is cut from it.
  std::unique_ptr<layout::TextMeasure> measuring_;
  tk::Timer measure_timer_;
  std::string advance_font_;  // the font char_advance's widths are of
  std::unordered_map<std::string, int> advances_;

  // Where a drag began, in the canvas's coordinates; empty between drags.
  struct DragOrigin {
    int x = 0, y = 0;
  };
  std::optional<DragOrigin> drag_origin_;
  // The user has moved the strip away from where the program put it; cleared
  // when a change of the screen puts it back.
  bool dragged_ = false;

  TextSource text_source_;
  Logo logo_;
  Effects effects_;
  LedOutput led_;
  AppearanceDialogs appearance_;
  content::ContentQueue content_queue_;
  content::QueueDialogs queue_dialogs_;

  tk::Timer scroll_timer_;
  tk::Timer apply_effects_timer_;
  tk::Timer focus_timer_;
  std::unique_ptr<tk::desktop::FocusKeeper> focus_keeper_;  // the strip's and the dialogs' X focus
  tk::TimerSet refresh_timers_;
  tk::Timer raise_timer_;  // the pending check or paced raise of keep_on_top
  RaisePacer raise_pacer_;
  int64_t last_stack_check_ = INT64_MIN / 2;  // steady-clock ms of keep_on_top's last check
  std::unique_ptr<tk::desktop::StackWatch> stack_watch_;
  tk::Timer screen_timer_;  // follow_screen, once per batch of changes
  std::unique_ptr<tk::desktop::ScreenWatch> screen_watch_;
  std::vector<tk::Command> commands_;
  // Cached words of the scroll tick's calls.
  tk::Obj canvas_obj_, bbox_obj_, move_obj_, coords_obj_;
  std::string last_tick_failure_;
};

}  // namespace orv
