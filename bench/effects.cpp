// The compositor on the UI thread, at the size of the screen it runs on (the
// bench script's Xvfb is 1920 x 1080, so a 1920 x 60 strip):
//   - a whole apply_visual_effects with the blur on and the gradient overlay:
//     desktop capture, blur, photo hand-over, overlay, stacking;
//   - the same followed by Tk's redraw of the strip (what the next scroll tick
//     waits for);
//   - the gradient overlay path alone (blur off);
//   - the desktop capture alone (the root's background and the windows below
//     the strip, read from the contents X keeps while the blur is on), and the
//     live refresh after a drag;
//   - switching the keeping of window contents on and off.
// Target: 8 ms for a whole run. Needs a display; skipped without DISPLAY.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "in_process.hpp"
#include "needs_display.hpp"
#include "ticker/text_ticker.hpp"
#include "tk/desktop.hpp"
#include "tk/interp.hpp"
#include "util/allocator.hpp"
#include "util/capabilities.hpp"

namespace {

// The strip at the defaults, its effects built once before any timing.
struct Strip : bench::InProcessStrip {
  Strip() {
    tk().update();
    ticker().effects().apply_visual_effects();  // loads the picture module outside the timings
  }
};

Strip& strip() {
  static Strip s;
  return s;
}

void configure(bool blur, bool blend) {
  orv::TextTicker& t = strip().ticker();
  t.settings().effects.gaussian_blur_enabled = blur;
  t.settings().effects.gaussian_blur_radius = 5;
  t.settings().effects.color_blend_enabled = blend;
  t.settings().effects.color_blend_mode = orv::BlendMode::gradient;
}

void BM_ApplyBlurAndGradient(benchmark::State& state) {
  configure(true, true);
  const bool redraw = state.range(0) != 0;
  orv::TextTicker& t = strip().ticker();
  for (auto _ : state) {
    t.effects().apply_visual_effects();
    if (redraw) strip().tk().update_idletasks();
  }
  state.SetLabel(std::string(t.effects().blur_background_id() ? "captured" : "FAILED") +
                 (redraw ? ", with the redraw" : ""));
}
BENCHMARK(BM_ApplyBlurAndGradient)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyGradientOnly(benchmark::State& state) {
  configure(false, true);
  orv::TextTicker& t = strip().ticker();
  for (auto _ : state) t.effects().apply_visual_effects();
}
BENCHMARK(BM_ApplyGradientOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureBackground(benchmark::State& state) {
  configure(true, false);
  orv::TextTicker& t = strip().ticker();
  t.effects().apply_visual_effects();  // the blur keeps the window contents
  for (auto _ : state) {
    auto picture = t.effects().capture_background();
    if (!picture) {
      state.SkipWithError("no picture");
      break;
    }
    benchmark::DoNotOptimize(picture->pixels.data());
  }
}
BENCHMARK(BM_CaptureBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

// A W x 60 picture handed to Tk and shown by a new canvas item, as each
// rebuild does twice; the old item and photo go first.
void BM_PhotoHandOver(benchmark::State& state) {
  tk::Interp& tk = strip().tk();
  const orv::TextTicker& t = strip().ticker();
  const int W = tk.screen_width(), H = t.strip().height();
  std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4, 200);
  std::unique_ptr<tk::Photo> photo;
  int item = 0;
  for (auto _ : state) {
    if (item) tk.call({t.strip().canvas, "delete", item});
    photo = std::make_unique<tk::Photo>(tk);
    photo->put(rgba.data(), W, H, W * 4);
    item = tk.call({t.strip().canvas, "create", "image", 0, 0, "-image", photo->name(), "-anchor", "nw"}).as_int();
  }
  tk.call({t.strip().canvas, "delete", item});
}
BENCHMARK(BM_PhotoHandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveRefresh(benchmark::State& state) {
  configure(true, true);
  orv::TextTicker& t = strip().ticker();
  t.effects().apply_visual_effects();
  for (auto _ : state) t.effects().update_live_background();
}
BENCHMARK(BM_LiveRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the blur's first rebuild and its switching off add: the X server
// starts and stops keeping every top-level window's contents.
void BM_KeepWindowContentsOnAndOff(benchmark::State& state) {
  configure(false, false);
  strip().ticker().effects().apply_visual_effects();
  tk::Interp& tk = strip().tk();
  for (auto _ : state) {
    tk::desktop::KeptWindowContents kept(tk);
    if (!kept.active()) {
      state.SkipWithError("the X server cannot keep window contents");
      break;
    }
  }
}
BENCHMARK(BM_KeepWindowContentsOnAndOff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::run_display_benchmarks("bench_effects", argc, argv, [] {
    orv::keep_freed_memory_for_reuse();  // as the program does at start
    orv::capabilities().WINDOWS_API_AVAILABLE = true;
  });
}
