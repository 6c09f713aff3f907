// The logo's work on the UI thread, as the ticker does it on a real Tk:
//   - one whole spin frame: the turn, the cut and the hand-over to the photo
//     image the logo item shows (61 of them per spin, one every 15 ms);
//   - one roll frame: the checks and the moves of both copies (180 per roll,
//     one every 16 ms);
//   - placing a 200 x 100 PNG logo (the file read, scaled, handed over, the
//     items made).
//
// Targets: spin frame 0.5 ms, roll frame 0.1 ms, placement 10 ms (all far
// below their frame periods). Needs a display: without DISPLAY it says so
// and measures nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vips/vips8>

#include "images/engine.hpp"
#include "in_process.hpp"
#include "measure.hpp"
#include "needs_display.hpp"
#include "settings/settings_codec.hpp"
#include "ticker/text_ticker.hpp"
#include "tk/interp.hpp"
#include "tk/photo.hpp"
#include "util/error.hpp"

namespace {

namespace fs = std::filesystem;

// A 200 x 100 PNG logo with a transparent right edge, written into `dir`;
// returns the settings that show it.
std::string write_logo(const fs::path& dir) {
  const std::string logo_path = (dir / "logo.png").string();
  if (VIPS_INIT("bench_logo")) throw std::runtime_error(vips_error_buffer());
  using vips::VImage;
  VImage xy = VImage::xyz(200, 100);
  VImage x = xy.extract_band(0), y = xy.extract_band(1);
  VImage alpha = (x < 190).ifthenelse(255, 0);
  VImage::bandjoin({x, y * 2, x + y, alpha}).cast(VIPS_FORMAT_UCHAR).pngsave(logo_path.c_str());
  // Long intervals: only the frames run here, called directly.
  return "{\"logo_path\": " + orv::settings::quote(logo_path) +
         ", \"logo_animation_interval\": 100000000, \"scroll_speed\": 100000000}";
}

// A ticker with a 200 x 100 logo (120 x 60 on the strip) in a temporary
// app directory, built once for the whole run.
struct Strip : bench::InProcessStrip {
  const std::string logo_path = (dir() / "logo.png").string();

  Strip() : InProcessStrip(write_logo) {
    tk().update_idletasks();
    if (!ticker().logo().logo_id()) throw std::runtime_error("the logo was not placed");
  }
};

Strip& strip() {
  static Strip s;
  return s;
}

using bench::measure;

// A spin frame as run_spin_step makes it: turn and cut, then into a photo
// image of the logo's size.
void BM_SpinFrameToPhoto(benchmark::State& state) {
  orv::Logo& l = strip().ticker().logo();
  const orv::images::Rgba& src = *l.logo_original_image();
  tk::Photo photo(strip().tk());
  int step = 1;
  measure(state, [&] {
    orv::images::Rgba frame = orv::images::engine().spin_frame(src, (step++ % 60) * 6.0, src.width, src.height);
    photo.put(frame.pixels.data(), frame.width, frame.height, frame.width * 4);
  });
  state.SetLabel(std::to_string(src.width) + "x" + std::to_string(src.height));
}
BENCHMARK(BM_SpinFrameToPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// One roll frame, the transition restarted whenever it ends (the frame that
// creates the incoming copy counts in proportion, 1 in 180).
void BM_RollFrame(benchmark::State& state) {
  orv::Logo& l = strip().ticker().logo();
  l.schedule_logo_upward_scroll();  // a run, unless one exists
  for (auto _ : state) {
    if (l.logo_scroll_state() != orv::RollState::transitioning) {
      l.start_transition();
    } else {
      l.animate_transition();
    }
  }
  if (!l.logo_scroll_active()) state.SkipWithError("the roll ended");
}
BENCHMARK(BM_RollFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlaceLogo(benchmark::State& state) {
  Strip& s = strip();
  for (auto _ : state) s.ticker().logo().load_logo_image(s.logo_path);
}
BENCHMARK(BM_PlaceLogo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::run_display_benchmarks("bench_logo", argc, argv); }
