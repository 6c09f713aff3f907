// The picture work that runs on the UI thread, at the sizes the strip uses:
// a spin frame of a 60-pixel logo (61 of them per spin, one every 15 ms),
// loading a camera photo as a logo, the two backgrounds and the gradient
// overlay of a 1920 x 60 strip.
//
// Targets: spin frame 0.25 ms, photo as logo 90 ms, each background 3 ms,
// gradient overlay 0.3 ms. Times are wall-clock: libvips may use a worker
// thread, and the UI waits for the whole call.
#include "effects/pictures.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vips/vips8>

#include "effects/backgrounds.hpp"
#include "images/engine.hpp"
#include "measure.hpp"
#include "run_benchmarks.hpp"
#include "util/allocator.hpp"
#include "util/error.hpp"

namespace {

using orv::images::Engine;
using orv::images::Rgb;
using orv::images::Rgba;

Engine& engine() { return *orvanta_images_engine(); }

using bench::measure;

// A 120 x 60 logo: an opaque disc with soft edges on transparency.
Rgba logo() {
  Rgba img;
  img.width = 120;
  img.height = 60;
  img.pixels.resize(size_t{120} * 60 * 4);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 120; ++x) {
      uint8_t* p = img.pixels.data() + static_cast<size_t>(y * 120 + x) * 4;
      const double d = std::hypot((x - 60) / 2.0, y - 30);
      p[0] = static_cast<uint8_t>(x * 2);
      p[1] = static_cast<uint8_t>(y * 4);
      p[2] = 200;
      p[3] = static_cast<uint8_t>(d < 26 ? 255 : d < 30 ? (30 - d) * 63 : 0);
    }
  }
  return img;
}

// A 1920 x 60 capture with some structure (text-like stripes on a gradient).
Rgb capture() {
  Rgb img;
  img.width = 1920;
  img.height = 60;
  img.pixels.resize(size_t{1920} * 60 * 3);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 1920; ++x) {
      uint8_t* p = img.pixels.data() + static_cast<size_t>(y * 1920 + x) * 3;
      const bool ink = (x / 7 + y / 9) % 5 == 0;
      p[0] = static_cast<uint8_t>(ink ? 240 : x * 255 / 1920);
      p[1] = static_cast<uint8_t>(ink ? 240 : 80 + y);
      p[2] = static_cast<uint8_t>(ink ? 240 : 255 - x * 255 / 1920);
    }
  }
  return img;
}

// A 6000 x 4000 JPEG in /tmp, written once per run and removed at exit.
class Photo {
 public:
  Photo() : path_("/tmp/orvanta-bench-photo-" + std::to_string(getpid()) + ".jpg") {
    if (VIPS_INIT("bench_pictures")) throw std::runtime_error(vips_error_buffer());
    using vips::VImage;
    // Smooth colour fields plus a little grain, which compresses like a photo.
    VImage xy = VImage::xyz(6000, 4000);
    VImage x = xy.extract_band(0), y = xy.extract_band(1);
    VImage grain = VImage::gaussnoise(6000, 4000, VImage::option()->set("sigma", 6.0));
    VImage rgb = VImage::bandjoin({x * (255.0 / 6000), y * (255.0 / 4000), (x + y) * (255.0 / 10000)}) + grain;
    rgb.cast(VIPS_FORMAT_UCHAR).jpegsave(path_.c_str(), VImage::option()->set("Q", 90));
  }
  ~Photo() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void BM_SpinFrame(benchmark::State& state) {
  const Rgba src = logo();
  int step = 1;
  measure(state, [&] {
    Rgba frame = engine().spin_frame(src, (step++ % 60) * 6.0, 120, 60);
    benchmark::DoNotOptimize(frame.pixels.data());
  });
}
BENCHMARK(BM_SpinFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadPhotoAsLogo(benchmark::State& state) {
  static const Photo photo;
  measure(state, [&] {
    Rgba logo = engine().load_logo(photo.path(), 60);
    benchmark::DoNotOptimize(logo.pixels.data());
  });
  state.SetLabel("6000x4000 JPEG to 90x60");
}
BENCHMARK(BM_LoadPhotoAsLogo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlurredBackground(benchmark::State& state) {
  const Rgb shot = capture();
  const int radius = static_cast<int>(state.range(0));
  measure(state, [&] {
    Rgba bg = orv::effects::blurred_background(shot, radius, {26, 26, 46});
    benchmark::DoNotOptimize(bg.pixels.data());
  });
}
BENCHMARK(BM_BlurredBackground)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NoiseBackground(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  uint64_t seed = 1;
  measure(state, [&] {
    Rgba bg = orv::effects::noise_background(1920, 60, radius, {26, 26, 46}, seed++);
    benchmark::DoNotOptimize(bg.pixels.data());
  });
}
BENCHMARK(BM_NoiseBackground)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GradientOverlay(benchmark::State& state) {
  for (auto _ : state) {
    Rgba overlay =
        orv::effects::colour_blend_overlay(1920, 60, orv::BlendMode::gradient, {0x1a, 0x1a, 0x2e}, {0x2d, 0x2d, 0x44});
    benchmark::DoNotOptimize(overlay.pixels.data());
  }
}
BENCHMARK(BM_GradientOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  orv::keep_freed_memory_for_reuse();  // as the program does at start
  return bench::run_benchmarks("bench_pictures", argc, argv);
}
