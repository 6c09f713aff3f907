// The libvips-backed picture engine (module liborvanta-images.so).
#include "images/engine.hpp"
#include "util/error.hpp"

namespace orv::images {
namespace {

class VipsEngine final : public Engine {
 public:
  Rgba load_logo(const std::string&, int) override { throw Error("not built yet"); }
  Rgba spin_frame(const Rgba&, double, int, int) override { throw Error("not built yet"); }
  Rgba blurred_background(const Rgb&, int, Rgb8) override { throw Error("not built yet"); }
  Rgba noise_background(int, int, int, Rgb8, uint64_t) override { throw Error("not built yet"); }
};

}  // namespace
}  // namespace orv::images

extern "C" orv::images::Engine* orvanta_images_engine() {
  static orv::images::VipsEngine engine;
  return &engine;
}
