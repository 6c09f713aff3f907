#pragma once
// The logo at the left end of the strip: its placement over a clip rectangle
// (placement.cpp), and its spin and roll animations (animation.cpp).
//
// Ownership: the component owns every photo image a logo item or a roll copy
// shows, for as long as the item shows it, and the two pending-step timers.
// The spin has one timer for its start or its next frame, the roll one for
// its pause or its next frame, so at most one step of each is ever pending and
// cancelling a timer guarantees that the step never runs.
//
// No operation throws: placement reports failures on the console, the
// animations end quietly. UI thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "images/picture.hpp"
#include "logo/logo_rules.hpp"
#include "ticker/item_id.hpp"
#include "tk/photo.hpp"
#include "tk/timer.hpp"

namespace orv {

class TextTicker;

class Logo {
 public:
  explicit Logo(TextTicker& t) : t_(t) {}

  // --- placement ---
  std::unique_ptr<tk::Photo> logo;  // the picture the logo item shows now
  ItemId logo_id;
  int logo_width = 0;  // scaled width + 2 * padding; 0 without a logo
  int logo_x = 0;      // 5 once a logo is placed
  const int logo_padding = logo::kLogoPadding;
  ItemId logo_clip_rect;
  std::optional<images::Rgba> logo_original_image;  // scaled, unrotated source of every frame

  // Asks for an image file and places it (cancel changes nothing).
  void load_logo();
  // Places the image at `file_path` at the canvas's height. A failure writes
  // "Error loading logo image: {error}" and leaves the previous logo as it was.
  void load_logo_image(const std::string& file_path);
  // The animation of the current mode, when animations are on and a logo is placed.
  void start_current_animation();
  // The canvas's height: measured, or the configured height while the
  // window is not laid out yet (it then reports 1).
  int canvas_height(bool process_pending);

  // --- spin ---
  bool logo_rotating = false;
  void schedule_logo_rotation();
  void rotate_logo_360();

  // --- roll ---
  struct RollInstance {
    ItemId item;
    std::shared_ptr<tk::Photo> image;  // also held by logo_scroll_images
  };
  bool logo_scroll_active = false;
  std::string logo_scroll_state = "stopped";  // "stopped", "paused" or "transitioning"
  std::vector<RollInstance> logo_scroll_instances;  // [at rest / outgoing, incoming]
  double logo_transition_start_y = 0;
  double logo_transition_target_y = 0;
  int logo_transition_total_frames = logo::kRollFrames;
  int logo_transition_current_frame = 0;
  std::vector<std::shared_ptr<tk::Photo>> logo_scroll_images;  // keep-alive list

  void schedule_logo_upward_scroll();
  void start_step_based_upward_scroll();
  void pause_then_transition();
  void start_transition();
  void animate_transition();
  void cleanup_logo_scroll_instances();

  // --- menu ---
  void toggle_logo_animation();
  void set_logo_animation_mode(const std::string& mode);
  void set_logo_animation_interval();

  // For tests and diagnostics: what is pending.
  bool spin_start_pending() const { return spin_timer_.pending() && !spin_step_; }
  bool spin_frame_pending() const { return spin_timer_.pending() && spin_step_.has_value(); }
  bool roll_step_pending() const { return roll_timer_.pending(); }
  // The running spin's next step (1 after frame 0 is shown); empty when no spin runs.
  std::optional<int> spin_step() const { return spin_step_; }

 private:
  bool placed() const { return logo_id && logo_original_image; }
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
  void show_unrotated();

  TextTicker& t_;
  tk::Timer spin_timer_;          // the next spin's start, or the running spin's next frame
  std::optional<int> spin_step_;  // the running spin's next step; empty when none runs
  int spin_w_ = 0, spin_h_ = 0;   // the source's size when the running spin began
  tk::Timer roll_timer_;          // the pause or the next frame of the roll
};

}  // namespace orv
