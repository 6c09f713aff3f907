// The compositor: the blurred background under the text, the colour-blend
// overlay above it, the window alpha while the blur is on, and the stacking
// order of every canvas item.
#include "effects/backgrounds.hpp"
#include "effects/effects.hpp"
#include "effects/pictures.hpp"
#include "tk/desktop.hpp"
#include "util/console.hpp"

namespace orv {

namespace {
constexpr double kBlurAlpha = 0.75;
// Tk's name for a see-through widget background. X11 Tk refuses it, and the
// canvas then keeps the background colour.
constexpr const char* kSystemTransparent = "systemTransparent";
}  // namespace

Effects::Effects(Strip& strip, Questions& questions, EffectsSettings& settings, const StripSettings& look)
    : strip_(strip), questions_(questions), s_(settings), look_(look), seeds_(std::random_device{}()) {
  capture_attempt = [this](int x, int y, int w, int h) {
    return tk::desktop::capture_rect(strip_.tk, x, y, w, h, strip_.root, window_contents_kept());
  };
}

Effects::~Effects() {
  // Open dialogs go with the effects: their controls call into this object.
  std::vector<DialogControls> open;
  open.swap(dialogs_);
  for (const auto& d : open) strip_.tk.try_call({"destroy", d.window});
}

double Effects::current_alpha() { return strip_.tk.call({"wm", "attributes", strip_.root, "-alpha"}).as_double(); }

void Effects::set_canvas_background(const std::string& colour) {
  // A colour that Tk does not know (a hand-edited file) leaves the canvas as it is.
  strip_.tk.try_call({strip_.canvas, "configure", "-background", colour});
}

bool Effects::item_exists(const ItemId& id) {
  if (!id) return false;
  tk::Obj type;
  try {
    type = strip_.tk.call({strip_.canvas, "type", *id});
  } catch (const tk::TclError&) {
    return false;
  }
  return !type.empty();
}

images::Rgb8 Effects::hex_to_rgb(const std::string& color) {
  if (auto own = effects::parse_colour_table_or_hex(color)) return *own;
  try {
    auto channels = strip_.tk.call({"winfo", "rgb", strip_.root, color}).elements();
    if (channels.size() == 3) {
      // 16-bit channels; division by 256 rounds down for these non-negative values.
      return {channels[0].as_int() / 256, channels[1].as_int() / 256, channels[2].as_int() / 256};
    }
  } catch (const tk::TclError&) {
  }
  return {0, 0, 0};
}

void Effects::apply_visual_effects() {
  tk::Interp& tk = strip_.tk;
  // 1. The previous effect items go. Their photos are kept only for the new
  // items to reuse: Tk then keeps the photo's drawing state for the canvas,
  // where a new photo would cost it a new server-side copy (milliseconds).
  if (effect_overlay_id_) {
    tk.try_call({strip_.canvas, "delete", *effect_overlay_id_});
    effect_overlay_id_.reset();
  }
  if (!s_.color_blend_enabled) overlay_image_.reset();
  if (blur_background_id_) {
    tk.try_call({strip_.canvas, "delete", *blur_background_id_});
    blur_background_id_.reset();
  }
  if (!s_.gaussian_blur_enabled) blur_background_image_.reset();

  int W = 0;
  const int H = strip_.height();
  try {
    W = tk.screen_width();
  } catch (const tk::TclError&) {
    return;  // the root window is gone: nothing left to draw on
  }

  // 2. Without the blur, the plain background colour.
  if (!s_.gaussian_blur_enabled) set_canvas_background(look_.bg_color);

  // 3. The blurred background. While the blur is on, the window system keeps
  // what the windows behind the strip show, so that the capture can read it.
  keep_window_contents(s_.gaussian_blur_enabled);
  if (s_.gaussian_blur_enabled) {
    try {
      build_blurred_background(W, H);
    } catch (const std::exception& e) {
      report_with_trace("Error applying blur effect", e);
      blur_background_image_.reset();
      set_canvas_background(look_.bg_color);
    }
  }

  // 4. The colour-blend overlay.
  if (s_.color_blend_enabled) {
    try {
      build_overlay(W, H);
    } catch (const std::exception& e) {
      report_with_trace("Error applying color blend effect", e);
      overlay_image_.reset();
    }
  }

  // 5. The stacking order.
  update_effect_layering();
}

void Effects::build_blurred_background(int W, int H) {
  tk::Interp& tk = strip_.tk;
  const images::Rgb8 bg = hex_to_rgb(look_.bg_color);
  // 3a-3c. The picture: the desktop behind the strip, or noise in the
  // background colour when there is none.
  images::Rgba picture;
  if (auto capture = capture_background()) {
    picture = effects::blurred_background(*capture, s_.gaussian_blur_radius, bg);
  } else {
    picture = effects::noise_background(W, H, s_.gaussian_blur_radius, bg, seeds_());
  }
  // 3d. Hand it to Tk and lay it at the bottom.
  std::unique_ptr<tk::Photo> photo = std::move(blur_background_image_);
  if (!photo) photo = std::make_unique<tk::Photo>(tk);
  photo->put(picture);
  const int id = tk.call({strip_.canvas, "create", "image", 0, 0, "-image", photo->name(), "-anchor", "nw"}).as_int();
  try {
    tk.call({strip_.canvas, "lower", id});
    // 3e. The canvas itself see-through where the toolkit can do that.
    if (!tk.try_call({strip_.canvas, "configure", "-background", kSystemTransparent}))
      set_canvas_background(look_.bg_color);
    // 3f-3g. Remember the alpha once, then the blur's own.
    if (!remembered_alpha_) {
      const double now = current_alpha();
      remembered_alpha_ = now == 0 ? 1.0 : now;
    }
    set_alpha(kBlurAlpha);
  } catch (...) {
    tk.try_call({strip_.canvas, "delete", id});
    throw;
  }
  blur_background_id_ = id;
  blur_background_image_ = std::move(photo);
}

void Effects::build_overlay(int W, int H) {
  tk::Interp& tk = strip_.tk;
  images::Rgba picture = effects::colour_blend_overlay(W, H, s_.color_blend_mode.known(), hex_to_rgb(s_.blend_color1),
                                                       hex_to_rgb(s_.blend_color2));
  std::unique_ptr<tk::Photo> photo = std::move(overlay_image_);
  if (!photo) photo = std::make_unique<tk::Photo>(tk);
  photo->put(picture);
  effect_overlay_id_ =
      tk.call({strip_.canvas, "create", "image", 0, 0, "-image", photo->name(), "-anchor", "nw"}).as_int();
  overlay_image_ = std::move(photo);
}

void Effects::update_effect_layering() {
  tk::Interp& tk = strip_.tk;
  const std::string& c = strip_.canvas;
  // Canvas ids start at 1: 0 stands for an item that does not exist.
  auto existing = [this](const ItemId& id) { return item_exists(id) ? *id : 0; };
  try {
    const int background = existing(blur_background_id_);
    const int shadow = existing(strip_.text_shadow_id());
    const int text = existing(strip_.text_id());
    const int text_top = existing(strip_.text_layer_top());  // the text, or content drawn over it
    const int clip = existing(strip_.logo_clip_rect());
    const int overlay = existing(effect_overlay_id_);
    const int logo = existing(strip_.logo_id());

    // Places `item` just above the first reference that exists; at the
    // bottom when `bottom` says so and none does; else leaves it.
    auto place_above = [&](int item, std::initializer_list<int> refs, bool bottom) {
      if (!item) return;
      for (int ref : refs) {
        if (ref) {
          tk.call({c, "raise", item, ref});
          return;
        }
      }
      if (bottom) tk.call({c, "lower", item});
    };
    if (background) tk.call({c, "lower", background});
    place_above(shadow, {background}, true);
    place_above(text, {shadow, background}, true);
    place_above(clip, {text_top, text, background}, false);
    place_above(overlay, {clip, text, background}, false);
    if (logo) tk.call({c, "raise", logo});
  } catch (const tk::TclError&) {
    // Only a canvas that is gone fails here, and then nothing is left to order.
  }
}

}  // namespace orv
