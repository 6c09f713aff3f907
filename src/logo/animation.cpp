// The logo's two animations: the spin (a clockwise turn in place, then a rest
// of the interval) and the roll (a rest, then the logo shoots upward out of
// the strip while a fresh copy rises into its place), and the menu entries
// that drive them.
//
// Each animation has one timer. The frame counter, not the clock, drives both:
// a slow frame lengthens the animation, none is skipped. The animations report
// nothing: a step that fails ends its animation quietly.
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

#include "images/engine.hpp"
#include "logo/logo.hpp"

namespace orv {

void Logo::set_logo_state(const char* state) {
  if (logo_id_) strip_.tk.try_call({strip_.canvas, "itemconfigure", *logo_id_, "-state", state});
}

void Logo::show_unrotated() {
  if (!logo_ || !logo_original_image_) return;
  const images::Rgba& src = *logo_original_image_;
  try {
    logo_->put(src);
  } catch (const std::exception&) {
    // Tk out of memory: the item keeps its last picture.
  }
}

// ---------------------------------------------------------------- the spin

void Logo::cancel_spin_start() {
  // Only a start: a running spin always completes its turn.
  if (!spin_step_) spin_timer_.cancel();
}

void Logo::schedule_logo_rotation() {
  // A running turn holds the timer for its frames, and its end arms the next
  // spin; the menu clearing logo_rotating meanwhile must not start a second.
  if (!logo_id_ || !logo_original_image_ || logo_rotating_ || spin_step_ || !s_.logo_animation_enabled) return;
  spin_timer_.start(s_.logo_animation_interval, [this] { rotate_logo_360(); });
}

void Logo::rotate_logo_360() {
  if (!logo_id_ || !logo_original_image_ || logo_rotating_ || spin_step_) return;
  logo_rotating_ = true;
  spin_w_ = logo_original_image_->width;
  spin_h_ = logo_original_image_->height;
  spin_step_ = 0;
  run_spin_step();
}

void Logo::run_spin_step() {
  const int k = *spin_step_;
  const std::optional<double> angle = logo::spin_angle(k);
  if (!angle || !logo_id_ || !logo_ || !logo_original_image_) {
    end_spin();
    return;
  }
  try {
    // Into the photo the logo item shows: the item keeps its picture, and a
    // spin owns no image beyond the logo's own.
    images::Rgba frame = images::engine().spin_frame(*logo_original_image_, *angle, spin_w_, spin_h_);
    logo_->put(frame);
  } catch (const std::exception&) {
    end_spin();
    return;
  }
  spin_step_ = k + 1;
  spin_timer_.start(logo::kSpinFrameMs, [this] { run_spin_step(); });
}

void Logo::end_spin() {
  spin_step_.reset();
  spin_timer_.cancel();
  logo_rotating_ = false;
  if (logo_id_) show_unrotated();
  if (s_.logo_animation_enabled && mode_is(LogoMode::rotation)) schedule_logo_rotation();
}

// ---------------------------------------------------------------- the roll

std::vector<int> Logo::roll_items() const {
  std::vector<int> items;
  for (const RollInstance& instance : logo_scroll_instances_)
    if (instance.item) items.push_back(*instance.item);
  return items;
}

Logo::RollInstance Logo::create_roll_instance(double y) {
  tk::Interp& tk = strip_.tk;
  const images::Rgba& src = *logo_original_image_;
  RollInstance instance;
  instance.image = std::make_unique<tk::Photo>(tk);
  instance.image->put(src);
  instance.item =
      tk.call({strip_.canvas, "create", "image", logo_x_, y, "-anchor", "w", "-image", instance.image->name()})
          .as_int();
  tk.try_call({strip_.canvas, "raise", *instance.item, strip_.text_id()});
  if (logo_clip_rect_) tk.try_call({strip_.canvas, "raise", *instance.item, *logo_clip_rect_});
  return instance;
}

void Logo::delete_roll_instance(RollInstance& instance) {
  // The item goes before its picture; an item already gone is skipped.
  if (instance.item) strip_.tk.try_call({strip_.canvas, "delete", *instance.item});
  instance.item.reset();
  instance.image.reset();
}

void Logo::cleanup_logo_scroll_instances() {
  for (RollInstance& instance : logo_scroll_instances_) delete_roll_instance(instance);
  logo_scroll_instances_.clear();
  logo_scroll_active_ = false;
  logo_scroll_state_ = RollState::stopped;
  roll_timer_.cancel();
}

void Logo::schedule_logo_upward_scroll() {
  if (!logo_original_image_ || !s_.logo_animation_enabled) return;
  if (logo_scroll_active_) return;
  start_step_based_upward_scroll();
}

void Logo::start_step_based_upward_scroll() {
  if (!logo_original_image_ || !s_.logo_animation_enabled) return;
  cleanup_logo_scroll_instances();
  logo_scroll_active_ = true;
  try {
    const int middle_row = canvas_height(true) / 2;  // whole pixels, as where the logo is placed
    logo_scroll_instances_.push_back(create_roll_instance(middle_row));
  } catch (const std::exception&) {
    logo_scroll_active_ = false;
    return;
  }
  logo_scroll_state_ = RollState::paused;
  pause_then_transition();
}

bool Logo::roll_is_current(bool frame) {
  bool current = logo_scroll_active_ && s_.logo_animation_enabled && mode_is(LogoMode::upward_scroll) &&
                 !logo_scroll_instances_.empty();
  if (current && frame) {
    const ItemId& first = logo_scroll_instances_.front().item;
    current = logo_scroll_state_ == RollState::transitioning && first &&
              !strip_.tk.call({strip_.canvas, "type", *first}).empty();
  }
  if (!current) logo_scroll_active_ = false;
  return current;
}

void Logo::pause_then_transition() {
  if (!roll_is_current(false)) return;
  logo_scroll_state_ = RollState::paused;
  roll_timer_.start(s_.logo_animation_interval, [this] { start_transition(); });
}

void Logo::start_transition() {
  try {
    if (!roll_is_current(false)) return;
    const int H = canvas_height(true);
    const int L = logo_original_image_ ? logo_original_image_->height : 0;
    if (L <= 0) {
      logo_scroll_active_ = false;
      return;
    }
    const int D = H + L;
    std::vector<tk::Obj> xy =
        strip_.tk.call({strip_.canvas, "coords", *logo_scroll_instances_.front().item}).elements();
    if (xy.size() < 2) {
      logo_scroll_active_ = false;
      return;
    }
    logo_transition_start_y_ = xy[1].as_double();
    logo_transition_target_y_ = logo_transition_start_y_ - D;
    logo_scroll_state_ = RollState::transitioning;
    logo_transition_total_frames_ = logo::kRollFrames;
    logo_transition_current_frame_ = 0;
  } catch (const std::exception&) {
    logo_scroll_active_ = false;
    return;
  }
  animate_transition();
}

void Logo::animate_transition() {
  try {
    if (!roll_is_current(true)) return;
    tk::Interp& tk = strip_.tk;
    const int f = logo_transition_current_frame_;
    const int H = canvas_height(false);
    if (f >= logo_transition_total_frames_) {
      tk.call({strip_.canvas, "coords", *logo_scroll_instances_.front().item, logo_x_, H / 2});
      pause_then_transition();
      return;
    }
    const int L = logo_original_image_ ? logo_original_image_->height : 0;
    if (f == 0) logo_scroll_instances_.push_back(create_roll_instance(logo::roll_incoming_start_y(H, L)));

    const logo::RollFrame at = logo::roll_frame(f, H, L, logo_transition_start_y_, logo_transition_target_y_);
    tk.call({strip_.canvas, "coords", *logo_scroll_instances_.back().item, logo_x_, at.incoming_y});
    if (logo_scroll_instances_.size() >= 2) {
      RollInstance& outgoing = logo_scroll_instances_.front();
      if (outgoing.item) tk.try_call({strip_.canvas, "coords", *outgoing.item, logo_x_, at.outgoing_y});
      if (at.remove_outgoing) {
        delete_roll_instance(outgoing);
        logo_scroll_instances_.erase(logo_scroll_instances_.begin());
      }
    }
    logo_transition_current_frame_ = f + 1;
    roll_timer_.start(logo::kRollFrameMs, [this] { animate_transition(); });
  } catch (const std::exception&) {
    logo_scroll_active_ = false;
    roll_timer_.cancel();
  }
}

// ---------------------------------------------------------------- the menu

void Logo::toggle_logo_animation() {
  s_.logo_animation_enabled = anim_var_.get();
  cancel_spin_start();
  if (s_.logo_animation_enabled && placed()) {
    start_current_animation();
    return;
  }
  logo_rotating_ = false;
  logo_scroll_active_ = false;
  cleanup_logo_scroll_instances();
  set_logo_state("normal");
}

void Logo::set_logo_animation_mode(LogoMode mode) {
  cancel_spin_start();
  s_.logo_animation_mode = mode;
  logo_rotating_ = false;
  logo_scroll_active_ = false;
  if (mode != LogoMode::upward_scroll) cleanup_logo_scroll_instances();
  if (!s_.logo_animation_enabled || !placed()) return;
  switch (mode) {
    case LogoMode::rotation:
      set_logo_state("normal");
      schedule_logo_rotation();
      break;
    case LogoMode::upward_scroll:
      set_logo_state("hidden");
      schedule_logo_upward_scroll();
      break;
    case LogoMode::none:
      cleanup_logo_scroll_instances();
      show_unrotated();
      set_logo_state("normal");
      break;
  }
}

void Logo::set_logo_animation_interval() {
  NumberQuestion q;
  q.title = "Animation Interval";
  q.prompt = "Enter animation interval in seconds (e.g., 45 for 45 seconds):";
  q.initial = s_.logo_animation_interval / 1000.0;
  q.whole = false;
  q.min = 5.0;
  q.max = 300.0;
  std::optional<double> seconds = questions_.ask_number(q);
  if (!seconds || !std::isfinite(*seconds)) return;

  cancel_spin_start();
  // The prompt keeps the value in its bounds; the clamp only keeps the
  // conversion defined.
  const double ms = std::trunc(*seconds * 1000.0);
  s_.logo_animation_interval = static_cast<int>(std::clamp(ms, 0.0, static_cast<double>(INT_MAX)));

  if (!s_.logo_animation_enabled || !logo_original_image_) return;
  logo_rotating_ = false;
  logo_scroll_active_ = false;
  cleanup_logo_scroll_instances();
  if (mode_is(LogoMode::rotation)) {
    if (logo_id_) schedule_logo_rotation();
  } else if (mode_is(LogoMode::upward_scroll)) {
    set_logo_state("hidden");
    schedule_logo_upward_scroll();
  }
}

}  // namespace orv
