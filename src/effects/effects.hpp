#pragma once
// The visual effects: the blurred background, the colour-blend overlay, the
// stacking order of the canvas items (compositor.cpp), the picture of the
// desktop behind the strip and its refresh after a drag (live_background.cpp),
// and the effects dialog with its handlers (effects_dialog.cpp).
//
// It draws on the strip and sets the window's alpha, writes the effects'
// settings, reads the background colour, and asks for colours through
// `questions`. UI thread only. No operation lets a failure out: the compositor reports on
// the console, the capture and the refresh stay silent.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dialogs/questions.hpp"
#include "images/picture.hpp"
#include "settings/settings_table.hpp"
#include "ticker/item_id.hpp"
#include "ticker/strip.hpp"
#include "tk/desktop.hpp"
#include "tk/interp.hpp"
#include "tk/photo.hpp"
#include "tk/timer.hpp"

namespace orv {

class Effects {
 public:
  Effects(Strip& strip, Questions& questions, EffectsSettings& settings, const StripSettings& look);
  ~Effects();
  Effects(const Effects&) = delete;
  Effects& operator=(const Effects&) = delete;

  // --- compositor ---
  const ItemId& blur_background_id() const { return blur_background_id_; }
  const ItemId& effect_overlay_id() const { return effect_overlay_id_; }
  // The window alpha in force when the blur was first built in this process;
  // taken once, never updated. Read when the blur is switched off.
  const std::optional<double>& remembered_alpha() const { return remembered_alpha_; }

  // Rebuilds both effect items from the ticker's fields, sets the alpha 0.75
  // while the blur is on, then restores the stacking order.
  void apply_visual_effects();
  // Bottom to top: blurred background, shadow, text, clip rectangle, overlay,
  // ..., logo. Missing items are skipped; unnamed items keep their order.
  void update_effect_layering();
  // The colour's own table or six hex digits first, then the toolkit's lookup;
  // (0, 0, 0) for anything else.
  images::Rgb8 hex_to_rgb(const std::string& color);

  // --- desktop capture ---
  // A refresh is running (it guards against one started from inside it).
  bool live_refresh_pending() const { return live_refresh_pending_; }
  // RGB picture of the screen rectangle (strip x, strip y, screen width,
  // ticker_height) as it lies behind the strip; two attempts; nothing when the
  // capture facility is missing or both attempts fail. Silent.
  std::optional<images::Rgb> capture_background();
  // After a drag: a new blurred picture of the new place into the existing
  // background item (same id, same place in the stack). Touches nothing else;
  // keeps the old picture on any failure. Silent.
  void update_live_background();
  // One capture attempt of (x, y, w, h); nullopt when it fails. The default
  // reads the desktop behind the strip; tests replace it to make attempts fail.
  using CaptureAttempt = std::function<std::optional<images::Rgb>(int x, int y, int w, int h)>;
  CaptureAttempt capture_attempt;
  // Whether the window system keeps the contents of the windows behind the
  // strip, which the capture reads where the strip covers them: from the first
  // rebuild with the blur on until the blur goes off, where that is needed.
  bool window_contents_kept() const { return kept_contents_ && kept_contents_->active(); }

  // --- effects dialog ---
  // The controls of one open dialog that the handlers read.
  struct DialogControls {
    std::string window;
    std::string transparency_var, blur_var, blend_var;  // check-button variables
    std::string blend_mode_var;                         // the mode list's variable
    std::string blend_color1_entry, blend_color2_entry;
  };
  // The controls of the dialog opened last among those still open; nullptr
  // when none is open. Once the newest dialog closes, the handlers fall back
  // to the one opened before it.
  const DialogControls* controls() const;

  void show_transparency_menu();
  void toggle_transparency();
  void update_transparency(const std::string& value);
  void toggle_gaussian_blur();
  void update_blur_radius(const std::string& value);
  void toggle_color_blend();
  void update_blend_mode();
  void pick_blend_color(int color_num);
  void apply_effects(const std::string& window);

  // The alpha the user chose: the transparency level while transparency is
  // on, else opaque.
  double user_alpha() const;
  void set_alpha(double alpha);

 private:
  double current_alpha();
  void set_canvas_background(const std::string& colour);
  bool item_exists(const ItemId& id);
  void build_blurred_background(int W, int H);
  void build_overlay(int W, int H);
  std::optional<images::Rgb> capture_once(int x, int y, int w, int h);
  void keep_window_contents(bool keep);
  bool read_check(const std::string& var);
  // Shows a check box's state: the accent-filled box when ticked, an empty one when not.
  void paint_check(const std::string& check, const std::string& var);
  void dialog_closed(const std::string& window);
  void make_commands();

  Strip& strip_;
  Questions& questions_;
  EffectsSettings& s_;
  const StripSettings& look_;  // bg_color

  ItemId blur_background_id_;
  ItemId effect_overlay_id_;
  // The photos the two items show. A rebuild puts its new picture into the
  // same photo (Tk keeps its drawing state, a new photo costs milliseconds);
  // a photo goes when its effect is switched off or fails to build.
  std::unique_ptr<tk::Photo> blur_background_image_;  // what blur_background_id_ shows
  std::unique_ptr<tk::Photo> overlay_image_;          // what effect_overlay_id_ shows
  std::optional<double> remembered_alpha_;
  bool live_refresh_pending_ = false;

  std::mt19937_64 seeds_;
  std::vector<DialogControls> dialogs_;  // open dialogs, oldest first
  unsigned dialog_serial_ = 0;
  struct Commands {
    tk::Command toggle_transparency, update_transparency, toggle_blur, update_radius, toggle_blend, update_mode,
        pick_colour, apply, closed, paint_check;
  };
  std::unique_ptr<Commands> commands_;
  std::unique_ptr<tk::desktop::KeptWindowContents> kept_contents_;
  tk::Timer repaint_refresh_;  // the refresh once covered windows have painted again
};

}  // namespace orv
