// The libvips-backed picture engine (module liborvanta-images.so). Each
// operation lives in its own file; libvips starts on the first call.
#include "images/engine.hpp"
#include "vips_module/operations.hpp"

namespace orv::images {
namespace {

class VipsEngine final : public Engine {
 public:
  Rgba load_logo(const std::string& path, int height) override { return vipsmod::load_logo(path, height); }

  Rgba spin_frame(const Rgba& src, double degrees, int w, int h) override {
    return vipsmod::spin_frame(src, degrees, w, h);
  }

  PictureSize picture_size(const std::string& path) override { return vipsmod::picture_size(path); }

  Rgba load_picture(const std::string& path, const PictureFit& fit, PictureSize* source) override {
    return vipsmod::load_picture(path, fit, source);
  }
};

}  // namespace
}  // namespace orv::images

extern "C" orv::images::Engine* orvanta_images_engine() {
  static orv::images::VipsEngine engine;
  return &engine;
}
