// Placing the logo: the picture scaled to the strip's height at its left end,
// over a clip rectangle in the background colour that hides the text passing
// behind it.
#include <exception>

#include "images/engine.hpp"
#include "logo/logo.hpp"
#include "ticker/layout_rules.hpp"
#include "ticker/text_ticker.hpp"
#include "util/console.hpp"

namespace orv {

namespace {
const std::vector<FileType> kImageFiles{{"Image files", {"*.jpg", "*.jpeg", "*.bmp", "*.png", "*.ico"}}};
}  // namespace

void Logo::load_logo() {
  std::optional<std::string> path = t_.questions().open_file(kImageFiles);
  if (!path) return;
  t_.logo_path = *path;
  load_logo_image(*path);
  if (logo_clip_rect) t_.tk.try_call({t_.canvas, "raise", *logo_clip_rect, t_.text_id});
  if (logo_id) t_.tk.try_call({t_.canvas, "raise", *logo_id});
}

int Logo::canvas_height(bool process_pending) {
  if (process_pending) t_.tk.update_idletasks();
  int h = t_.tk.call({"winfo", "height", t_.canvas}).as_int();
  // An unmapped canvas reports 1; until it is laid out, its height is the
  // configured one.
  if (h <= 1) h = t_.tk.call({t_.canvas, "cget", "-height"}).as_int();
  return h;
}

void Logo::load_logo_image(const std::string& file_path) {
  tk::Interp& tk = t_.tk;
  const std::string& c = t_.canvas;
  try {
    // 1-7. All the work that can fail, before anything on the canvas changes.
    const int H = canvas_height(true);
    images::Rgba image = images::engine().load_logo(file_path, H);
    auto photo = std::make_unique<tk::Photo>(tk);
    photo->put(image);
    const int w = image.width;

    // 8. The new logo replaces the old one.
    logo_original_image = std::move(image);
    if (logo_id) tk.try_call({c, "delete", *logo_id});
    if (logo_clip_rect) tk.try_call({c, "delete", *logo_clip_rect});
    logo_id.reset();
    logo_clip_rect.reset();
    logo = std::move(photo);

    // 9-11. The logo at x 5, centred vertically, on its clip rectangle.
    logo_x = logo::kLogoX;
    logo_width = logo::logo_area_width(w, logo_padding);
    logo_id = tk.call({c, "create", "image", logo_x, H / 2, "-anchor", "w", "-image", logo->name()}).as_int();
    const logo::Rect r = logo::clip_rect(logo_x, logo_padding, w, H);
    logo_clip_rect = tk.call({c, "create", "rectangle", r.x1, r.y1, r.x2, r.y2, "-fill", t_.bg_color, "-outline",
                              t_.bg_color, "-width", 0})
                         .as_int();

    // 12. Clip rectangle directly above the text (and so above its shadow),
    // the logo on top.
    tk.call({c, "raise", *logo_clip_rect, t_.text_id});
    tk.call({c, "raise", *logo_id});

    // 13. Vertical text centres in the area right of the logo.
    if (layout::is_vertical(t_.text_direction)) {
      std::vector<tk::Obj> xy = tk.call({c, "coords", t_.text_id}).elements();
      if (xy.size() >= 2) t_.place_text(t_.calculate_text_center_x(), xy[1].as_double());
    }

    // 14.
    start_current_animation();
  } catch (const std::exception& e) {
    console_line(std::string("Error loading logo image: ") + e.what());
  }
}

void Logo::start_current_animation() {
  if (!t_.logo_animation_enabled || !placed()) return;
  if (t_.logo_animation_mode == "rotation") {
    schedule_logo_rotation();
  } else if (t_.logo_animation_mode == "upward_scroll") {
    set_logo_state("hidden");
    schedule_logo_upward_scroll();
  }
}

}  // namespace orv
