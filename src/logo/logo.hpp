#pragma once
// The logo at the left end of the strip: its placement over a clip rectangle
// (placement.cpp), and its spin and roll animations (animation.cpp).
//
// It draws on the strip, writes the logo's settings, reads the background
// colour and the text's direction, asks for files and numbers through
// `questions`, and reads the menu's "Enable Animations" check variable.
//
// Ownership: the component owns every photo image a logo item or a roll copy
// shows, for as long as the item shows it (a copy's photo goes with the copy),
// and the two pending-step timers. The spin has one timer for its start or
// its next frame, the roll one for its pause or its next frame, so at most one
// step of each is ever pending and cancelling a timer guarantees that the step
// never runs.
//
// No operation throws: placement reports failures on the console, the
// animations end quietly. UI thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/questions.hpp"
#include "images/picture.hpp"
#include "images/picture_jobs.hpp"
#include "logo/logo_rules.hpp"
#include "settings/settings_table.hpp"
#include "ticker/item_id.hpp"
#include "ticker/strip.hpp"
#include "tk/photo.hpp"
#include "tk/timer.hpp"
#include "tk/variable.hpp"

namespace orv {

// The roll's state: no run, one copy at rest while the pause runs, or the
// copies moving.
enum class RollState { stopped, paused, transitioning };

class Logo {
 public:
  Logo(Strip& strip, Questions& questions, LogoSettings& settings, const StripSettings& look,
       const tk::BoolVar& logo_anim_var)
      : strip_(strip), questions_(questions), s_(settings), look_(look), anim_var_(logo_anim_var) {}
  Logo(const Logo&) = delete;
  Logo& operator=(const Logo&) = delete;

  // --- placement ---
  // Asks for an image file and places it (cancel changes nothing).
  void load_logo();
  // Places the image at `file_path` at the canvas's height. A failure writes
  // "Error loading logo image: {error}" and leaves the previous logo as it was.
  void load_logo_image(const std::string& file_path);
  // The saved logo at start, without holding the strip's first paint back:
  // the picture module is opened and the file decoded on a worker thread,
  // and the logo is placed, as load_logo_image places it, when it is
  // decoded (a failure then writes the same line). A placement asked for
  // meanwhile wins over it; a strip whose height changed meanwhile has it
  // decoded again at its new height.
  void place_saved_logo(const std::string& file_path);
  // A saved logo is being decoded.
  bool logo_decoding() const { return decoding_ > 0; }
  // The animation of the current mode, when animations are on and a logo is placed.
  void start_current_animation();
  // The canvas's height: measured, or the configured height while the
  // window is not laid out yet (it then reports 1).
  int canvas_height(bool process_pending);
  // The logo's height in a canvas `canvas_height` high: the height the font
  // asks for (the strip's height without content that enlarges it).
  int logo_height(int canvas_height) const;

  const ItemId& logo_id() const { return logo_id_; }
  const ItemId& logo_clip_rect() const { return logo_clip_rect_; }
  const tk::Photo* photo() const { return logo_.get(); }  // what the logo item shows now
  int logo_x() const { return logo_x_; }                  // 5 once a logo is placed
  int logo_width() const { return logo_width_; }          // scaled width + 2 * padding; 0 without a logo
  // The scaled, unrotated source of every frame.
  const std::optional<images::Rgba>& logo_original_image() const { return logo_original_image_; }

  // --- spin ---
  void schedule_logo_rotation();
  void rotate_logo_360();
  bool logo_rotating() const { return logo_rotating_; }
  bool spin_start_pending() const { return spin_timer_.pending() && !spin_step_; }
  bool spin_frame_pending() const { return spin_timer_.pending() && spin_step_.has_value(); }
  // The running spin's next step (1 after frame 0 is shown); empty when no spin runs.
  std::optional<int> spin_step() const { return spin_step_; }

  // --- roll ---
  void schedule_logo_upward_scroll();
  void start_step_based_upward_scroll();
  void pause_then_transition();
  void start_transition();
  void animate_transition();
  void cleanup_logo_scroll_instances();

  bool logo_scroll_active() const { return logo_scroll_active_; }
  RollState logo_scroll_state() const { return logo_scroll_state_; }
  // The copies' canvas items: the one at rest (or outgoing) first, then the
  // incoming one.
  std::vector<int> roll_items() const;
  int logo_transition_current_frame() const { return logo_transition_current_frame_; }
  double logo_transition_start_y() const { return logo_transition_start_y_; }
  double logo_transition_target_y() const { return logo_transition_target_y_; }
  bool roll_step_pending() const { return roll_timer_.pending(); }

  // --- menu ---
  // Reads the check variable into logo_animation_enabled, then starts or stops.
  void toggle_logo_animation();
  void set_logo_animation_mode(LogoMode mode);
  void set_logo_animation_interval();

 private:
  // One copy of the roll: its item and the photo it shows, owned here.
  struct RollInstance {
    ItemId item;
    std::unique_ptr<tk::Photo> image;
  };

  bool placed() const { return logo_id_ && logo_original_image_; }
  // Steps 7 to 14 of a placement, with the picture decoded at height H.
  void place_decoded(images::Rgba image, int H);
  bool mode_is(LogoMode mode) const { return s_.logo_animation_mode == mode; }
  void run_spin_step();
  void end_spin();
  void cancel_spin_start();
  // A roll copy at (logo_x, y), stacked above the text and the clip rectangle.
  RollInstance create_roll_instance(double y);
  void delete_roll_instance(RollInstance& instance);
  // The checks every later step of a run makes; clears logo_scroll_active
  // when the run is no longer current.
  bool roll_is_current(bool frame);
  void set_logo_state(const char* state);
  // After a placement: the running spin and roll show the new source.
  void follow_new_source();
  void show_unrotated();

  Strip& strip_;
  Questions& questions_;
  LogoSettings& s_;
  const StripSettings& look_;  // bg_color (the clip rectangle), text_direction
  const tk::BoolVar& anim_var_;

  // placement
  std::unique_ptr<tk::Photo> logo_;
  ItemId logo_id_;
  ItemId logo_clip_rect_;
  int logo_width_ = 0;
  int logo_x_ = 0;
  const int logo_padding_ = logo::kLogoPadding;
  std::optional<images::Rgba> logo_original_image_;

  // spin
  bool logo_rotating_ = false;
  tk::Timer spin_timer_;          // the next spin's start, or the running spin's next frame
  std::optional<int> spin_step_;  // the running spin's next step; empty when none runs
  int spin_w_ = 0, spin_h_ = 0;   // the source's size when the running spin began

  // roll
  bool logo_scroll_active_ = false;
  RollState logo_scroll_state_ = RollState::stopped;
  std::vector<RollInstance> logo_scroll_instances_;  // [at rest / outgoing, incoming]
  double logo_transition_start_y_ = 0;
  double logo_transition_target_y_ = 0;
  int logo_transition_total_frames_ = logo::kRollFrames;
  int logo_transition_current_frame_ = 0;
  tk::Timer roll_timer_;  // the pause or the next frame of the roll

  // The saved logo's decode at start; every placement counts, so that an
  // older decode never replaces a newer logo.
  unsigned placements_ = 0;
  int decoding_ = 0;
  std::unique_ptr<images::PictureJobs> jobs_;  // last: its worker goes first
};

}  // namespace orv
