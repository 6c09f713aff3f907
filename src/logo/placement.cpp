// Placing the logo: the picture scaled to the strip's height at its left end,
// over a clip rectangle in the background colour that hides the text passing
// behind it.
#include <atomic>
#include <exception>

#include "images/engine.hpp"
#include "logo/logo.hpp"
#include "ticker/layout_rules.hpp"
#include "util/console.hpp"

namespace orv {

namespace {
const std::vector<FileType> kImageFiles{{"Image files", {"*.jpg", "*.jpeg", "*.bmp", "*.png", "*.ico"}},
                                        {"All files", {"*"}}};
}  // namespace

void Logo::load_logo() {
  std::optional<std::string> path = questions_.open_file(kImageFiles);
  if (!path) return;
  s_.logo_path = *path;
  load_logo_image(*path);
  if (logo_clip_rect_) strip_.tk.try_call({strip_.canvas, "raise", *logo_clip_rect_, strip_.text_layer_top()});
  if (logo_id_) strip_.tk.try_call({strip_.canvas, "raise", *logo_id_});
}

int Logo::canvas_height(bool process_pending) {
  tk::Interp& tk = strip_.tk;
  if (process_pending) tk.update_idletasks();
  int h = tk.call({"winfo", "height", strip_.canvas}).as_int();
  // An unmapped canvas reports 1; until it is laid out, its height is the
  // configured one.
  if (h <= 1) h = tk.call({strip_.canvas, "cget", "-height"}).as_int();
  return h;
}

void Logo::load_logo_image(const std::string& file_path) {
  ++placements_;
  try {
    // All the work that can fail, before anything on the canvas changes.
    // The logo is as high as the strip the font asks for: content that
    // enlarges the strip for a while leaves it that size, in the middle of
    // the taller strip.
    const int H = canvas_height(true);
    place_decoded(images::engine().load_logo(file_path, logo_height(H)), H);
  } catch (const std::exception& e) {
    console_line(std::string("Error loading logo image: ") + e.what());
  }
}

void Logo::place_saved_logo(const std::string& file_path) {
  const unsigned placement = ++placements_;
  const int H = canvas_height(true);
  if (!jobs_) jobs_ = std::make_unique<images::PictureJobs>();
  ++decoding_;
  jobs_->submit(
      [file_path, L = logo_height(H)](const std::atomic<bool>&) {
        images::DecodeOutcome out;
        try {
          out.picture = images::engine().load_logo(file_path, L);
          out.kind = images::DecodeOutcome::Kind::Decoded;
        } catch (const std::exception& e) {
          out.error = e.what();
        }
        return out;
      },
      [this, file_path, H, placement](images::DecodeOutcome out) {
        --decoding_;
        if (placement != placements_) return;  // a later placement stands
        if (out.kind != images::DecodeOutcome::Kind::Decoded) {
          console_line("Error loading logo image: " + out.error);
          return;
        }
        if (canvas_height(false) != H) {
          place_saved_logo(file_path);
          return;
        }
        try {
          place_decoded(std::move(out.picture), H);
        } catch (const std::exception& e) {
          console_line(std::string("Error loading logo image: ") + e.what());
        }
      });
}

void Logo::place_decoded(images::Rgba image, int H) {
  tk::Interp& tk = strip_.tk;
  const std::string& c = strip_.canvas;
  {
    // The photo: the last thing that can fail.
    auto photo = std::make_unique<tk::Photo>(tk);
    photo->put(image);
    const int w = image.width;

    // 8. The new logo replaces the old one.
    logo_original_image_ = std::move(image);
    if (logo_id_) tk.try_call({c, "delete", *logo_id_});
    if (logo_clip_rect_) tk.try_call({c, "delete", *logo_clip_rect_});
    logo_id_.reset();
    logo_clip_rect_.reset();
    logo_ = std::move(photo);

    // 9-11. The logo at x 5, centred vertically, on its clip rectangle.
    logo_x_ = logo::kLogoX;
    logo_width_ = logo::logo_area_width(w, logo_padding_);
    logo_id_ = tk.call({c, "create", "image", logo_x_, H / 2, "-anchor", "w", "-image", logo_->name()}).as_int();
    const logo::Rect r = logo::clip_rect(logo_x_, logo_padding_, w, H);
    logo_clip_rect_ = tk.call({c, "create", "rectangle", r.x1, r.y1, r.x2, r.y2, "-fill", look_.bg_color, "-outline",
                               look_.bg_color, "-width", 0})
                          .as_int();

    // 12. Clip rectangle directly above the text (and so above its shadow)
    // and any content drawn over it, the roll's copies over the rectangle,
    // the logo on top.
    tk.call({c, "raise", *logo_clip_rect_, strip_.text_layer_top()});
    for (int copy : roll_items()) tk.try_call({c, "raise", copy, *logo_clip_rect_});
    tk.call({c, "raise", *logo_id_});
    follow_new_source();

    // 13. Vertical text centres in the area right of the logo.
    if (layout::is_vertical(look_.text_direction.known())) {
      const std::vector<double> xy = strip_.text_coords();
      if (xy.size() >= 2) strip_.place_text(strip_.calculate_text_center_x(), xy[1]);
    }

    // 14.
    start_current_animation();
  }
}

int Logo::logo_height(int canvas_height) const {
  const int font_height = strip_.user_selected_height();
  return font_height > 0 && font_height < canvas_height ? font_height : canvas_height;
}

void Logo::follow_new_source() {
  // A running animation shows the new logo at once: the spin cuts its frames
  // to the new size, the roll's copies take the new picture, and the copy at
  // rest stands in the middle of the strip as it is now. A copy in flight
  // goes on along its path; the incoming one lands in the new middle.
  if (spin_step_ && logo_original_image_) {
    spin_w_ = logo_original_image_->width;
    spin_h_ = logo_original_image_->height;
  }
  if (logo_scroll_instances_.empty() || !logo_original_image_) return;
  for (RollInstance& copy : logo_scroll_instances_) {
    if (copy.image) copy.image->put(*logo_original_image_);
  }
  if (logo_scroll_state_ != RollState::transitioning && logo_scroll_instances_.front().item) {
    strip_.tk.try_call(
        {strip_.canvas, "coords", *logo_scroll_instances_.front().item, logo_x_, canvas_height(false) / 2});
  }
}

void Logo::start_current_animation() {
  if (!s_.logo_animation_enabled || !placed()) return;
  if (mode_is(LogoMode::rotation)) {
    schedule_logo_rotation();
  } else if (mode_is(LogoMode::upward_scroll)) {
    set_logo_state("hidden");
    schedule_logo_upward_scroll();
  }
  // "none", or a mode outside the set: the logo stands still.
}

}  // namespace orv
