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
#include "ticker/text_ticker.hpp"

namespace orv {

namespace {
constexpr const char* kUpwardScroll = "upward_scroll";
constexpr const char* kRotation = "rotation";
constexpr const char* kNone = "none";
}  // namespace

void Logo::set_logo_state(const char* state) {
  if (logo_id) t_.tk.try_call({t_.canvas, "itemconfigure", *logo_id, "-state", state});
}

void Logo::show_unrotated() {
  if (!logo || !logo_original_image) return;
  const images::Rgba& src = *logo_original_image;
  try {
    logo->put(src);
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
  if (!logo_id || !logo_original_image || logo_rotating || spin_step_ || !t_.logo_animation_enabled) return;
  spin_timer_.start(t_.logo_animation_interval, [this] { rotate_logo_360(); });
}

void Logo::rotate_logo_360() {
  if (!logo_id || !logo_original_image || logo_rotating || spin_step_) return;
  logo_rotating = true;
  spin_w_ = logo_original_image->width;
  spin_h_ = logo_original_image->height;
  spin_step_ = 0;
  run_spin_step();
}

void Logo::run_spin_step() {
  const int k = *spin_step_;
  const std::optional<double> angle = logo::spin_angle(k);
  if (!angle || !logo_id || !logo || !logo_original_image) {
    end_spin();
    return;
  }
  try {
    // Into the photo the logo item shows: the item keeps its picture, and a
    // spin owns no image beyond the logo's own.
    images::Rgba frame = images::engine().spin_frame(*logo_original_image, *angle, spin_w_, spin_h_);
    logo->put(frame);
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
  logo_rotating = false;
  if (logo_id) show_unrotated();
  if (t_.logo_animation_enabled && t_.logo_animation_mode == kRotation) schedule_logo_rotation();
}

// ---------------------------------------------------------------- the roll

Logo::RollInstance Logo::create_roll_instance(double y) {
  tk::Interp& tk = t_.tk;
  const images::Rgba& src = *logo_original_image;
  auto photo = std::make_shared<tk::Photo>(tk);
  photo->put(src);
  RollInstance instance;
  instance.item = tk.call({t_.canvas, "create", "image", logo_x, y, "-anchor", "w", "-image", photo->name()}).as_int();
  instance.image = photo;
  logo_scroll_images.push_back(std::move(photo));
  tk.try_call({t_.canvas, "raise", *instance.item, t_.text_id});
  if (logo_clip_rect) tk.try_call({t_.canvas, "raise", *instance.item, *logo_clip_rect});
  return instance;
}

void Logo::delete_roll_instance(RollInstance& instance) {
  // The item goes before its picture; an item already gone is skipped.
  if (instance.item) t_.tk.try_call({t_.canvas, "delete", *instance.item});
  instance.item.reset();
  std::erase(logo_scroll_images, instance.image);
  instance.image.reset();
}

void Logo::cleanup_logo_scroll_instances() {
  for (RollInstance& instance : logo_scroll_instances) delete_roll_instance(instance);
  logo_scroll_instances.clear();
  logo_scroll_active = false;
  logo_scroll_state = "stopped";
  logo_scroll_images.clear();
  roll_timer_.cancel();
}

void Logo::schedule_logo_upward_scroll() {
  if (!logo_original_image || !t_.logo_animation_enabled) return;
  if (logo_scroll_active) return;
  start_step_based_upward_scroll();
}

void Logo::start_step_based_upward_scroll() {
  if (!logo_original_image || !t_.logo_animation_enabled) return;
  cleanup_logo_scroll_instances();
  logo_scroll_active = true;
  try {
    const int H = canvas_height(true);
    logo_scroll_instances.push_back(create_roll_instance(H / 2));
  } catch (const std::exception&) {
    logo_scroll_active = false;
    return;
  }
  logo_scroll_state = "paused";
  pause_then_transition();
}

bool Logo::roll_is_current(bool frame) {
  bool current = logo_scroll_active && t_.logo_animation_enabled && t_.logo_animation_mode == kUpwardScroll &&
                 !logo_scroll_instances.empty();
  if (current && frame) {
    const ItemId& first = logo_scroll_instances.front().item;
    current = logo_scroll_state == "transitioning" && first &&
              !t_.tk.call({t_.canvas, "type", *first}).empty();
  }
  if (!current) logo_scroll_active = false;
  return current;
}

void Logo::pause_then_transition() {
  if (!roll_is_current(false)) return;
  logo_scroll_state = "paused";
  roll_timer_.start(t_.logo_animation_interval, [this] { start_transition(); });
}

void Logo::start_transition() {
  try {
    if (!roll_is_current(false)) return;
    const int H = canvas_height(true);
    const int L = logo_original_image ? logo_original_image->height : 0;
    if (L <= 0) {
      logo_scroll_active = false;
      return;
    }
    const int D = H + L;
    std::vector<tk::Obj> xy =
        t_.tk.call({t_.canvas, "coords", *logo_scroll_instances.front().item}).elements();
    if (xy.size() < 2) {
      logo_scroll_active = false;
      return;
    }
    logo_transition_start_y = xy[1].as_double();
    logo_transition_target_y = logo_transition_start_y - D;
    logo_scroll_state = "transitioning";
    logo_transition_total_frames = logo::kRollFrames;
    logo_transition_current_frame = 0;
  } catch (const std::exception&) {
    logo_scroll_active = false;
    return;
  }
  animate_transition();
}

void Logo::animate_transition() {
  try {
    if (!roll_is_current(true)) return;
    tk::Interp& tk = t_.tk;
    const int f = logo_transition_current_frame;
    const int H = canvas_height(false);
    if (f >= logo_transition_total_frames) {
      tk.call({t_.canvas, "coords", *logo_scroll_instances.front().item, logo_x, H / 2});
      pause_then_transition();
      return;
    }
    const int L = logo_original_image ? logo_original_image->height : 0;
    if (f == 0) logo_scroll_instances.push_back(create_roll_instance(logo::roll_incoming_start_y(H, L)));

    const logo::RollFrame at = logo::roll_frame(f, H, L, logo_transition_start_y, logo_transition_target_y);
    tk.call({t_.canvas, "coords", *logo_scroll_instances.back().item, logo_x, at.incoming_y});
    if (logo_scroll_instances.size() >= 2) {
      RollInstance& outgoing = logo_scroll_instances.front();
      if (outgoing.item) tk.try_call({t_.canvas, "coords", *outgoing.item, logo_x, at.outgoing_y});
      if (at.remove_outgoing) {
        delete_roll_instance(outgoing);
        logo_scroll_instances.erase(logo_scroll_instances.begin());
      }
    }
    logo_transition_current_frame = f + 1;
    roll_timer_.start(logo::kRollFrameMs, [this] { animate_transition(); });
  } catch (const std::exception&) {
    logo_scroll_active = false;
    roll_timer_.cancel();
  }
}

// ---------------------------------------------------------------- the menu

void Logo::toggle_logo_animation() {
  t_.logo_animation_enabled = t_.get_check_var(t_.logo_anim_var);
  cancel_spin_start();
  if (t_.logo_animation_enabled && placed()) {
    start_current_animation();
    return;
  }
  logo_rotating = false;
  logo_scroll_active = false;
  cleanup_logo_scroll_instances();
  set_logo_state("normal");
}

void Logo::set_logo_animation_mode(const std::string& mode) {
  cancel_spin_start();
  t_.logo_animation_mode = mode;
  logo_rotating = false;
  logo_scroll_active = false;
  if (mode != kUpwardScroll) cleanup_logo_scroll_instances();
  if (!t_.logo_animation_enabled || !placed()) return;
  if (mode == kRotation) {
    set_logo_state("normal");
    schedule_logo_rotation();
  } else if (mode == kUpwardScroll) {
    set_logo_state("hidden");
    schedule_logo_upward_scroll();
  } else if (mode == kNone) {
    cleanup_logo_scroll_instances();
    show_unrotated();
    set_logo_state("normal");
  }
}

void Logo::set_logo_animation_interval() {
  NumberQuestion q;
  q.title = "Animation Interval";
  q.prompt = "Enter animation interval in seconds (e.g., 45 for 45 seconds):";
  q.initial = t_.logo_animation_interval / 1000.0;
  q.whole = false;
  q.min = 5.0;
  q.max = 300.0;
  std::optional<double> seconds = t_.questions().ask_number(q);
  if (!seconds || !std::isfinite(*seconds)) return;

  cancel_spin_start();
  // The prompt keeps the value in its bounds; the clamp only keeps the
  // conversion defined.
  const double ms = std::trunc(*seconds * 1000.0);
  t_.logo_animation_interval = static_cast<int>(std::clamp(ms, 0.0, static_cast<double>(INT_MAX)));

  if (!t_.logo_animation_enabled || !logo_original_image) return;
  logo_rotating = false;
  logo_scroll_active = false;
  cleanup_logo_scroll_instances();
  if (t_.logo_animation_mode == kRotation) {
    if (logo_id) schedule_logo_rotation();
  } else if (t_.logo_animation_mode == kUpwardScroll) {
    set_logo_state("hidden");
    schedule_logo_upward_scroll();
  }
}

}  // namespace orv
