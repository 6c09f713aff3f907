// The content queue's work on the UI thread, on a real Tk:
//   - the content step of a tick while an item shows and nothing changes
//     (the exit test and the moves of its drawn items): target 0.1 ms;
//   - switching to an image item of a 6000 x 4000 JPEG (its picture decoded
//     ahead while the text ran, handed to a photo, drawn; the strip
//     enlarged): target no more than placing a logo from the same file
//     (BM_PlaceLogoBigJpeg); and the same with the decode at the switch.
// Needs a display: without DISPLAY it says so and measures nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vips/vips8>

#include "content/content_queue.hpp"
#include "in_process.hpp"
#include "measure.hpp"
#include "needs_display.hpp"

namespace {

namespace fs = std::filesystem;
using orv::content::ContentItem;
using orv::content::ContentKind;

std::string write_jpeg(const fs::path& dir) {
  const std::string path = (dir / "big.jpg").string();
  if (VIPS_INIT("bench_content")) throw std::runtime_error(vips_error_buffer());
  vips::VImage xy = vips::VImage::xyz(6000, 4000);
  vips::VImage x = xy.extract_band(0), y = xy.extract_band(1);
  vips::VImage::bandjoin({x / 24, y / 16, (x + y) / 40}).cast(VIPS_FORMAT_UCHAR).jpegsave(path.c_str());
  return "{\"scroll_speed\": 100000000, \"logo_animation_enabled\": false}";
}

struct Strip : bench::InProcessStrip {
  const std::string jpeg = (dir() / "big.jpg").string();
  Strip() : InProcessStrip(write_jpeg) { tk().update_idletasks(); }
};

Strip& strip() {
  static Strip s;
  return s;
}

ContentItem marker() {
  ContentItem m;
  m.type = ContentKind::Marker;
  m.text = "MARK";
  return m;
}

// An item on show, its text far from the edges: the step tests and moves.
void BM_ContentStepNoChange(benchmark::State& state) {
  Strip& s = strip();
  orv::content::ContentQueue& q = s.ticker().content_queue();
  q.set_queue({marker()});
  q.content_step();
  int n = 0;
  for (auto _ : state) {
    if (++n % 500 == 0) s.ticker().strip().place_text(600, 30);  // never leaves
    q.content_step();
  }
  if (!q.current_content_item()) state.SkipWithError("no item showed");
}
BENCHMARK(BM_ContentStepNoChange)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The switch from the ticker's own text to the image item. `ahead`: as it
// happens in the ticker, the picture decoded ahead while the text ran (its
// decode is waited for outside the timing); otherwise decoded at the switch.
void switch_to_big_jpeg(benchmark::State& state, bool ahead) {
  Strip& s = strip();
  orv::content::ContentQueue& q = s.ticker().content_queue();
  ContentItem image = q.make_image(s.jpeg);
  for (auto _ : state) {
    state.PauseTiming();
    q.set_queue({});
    q.content_step();  // the round ends
    if (ahead) {
      q.set_queue({image});
      while (!q.next_picture_ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.ResumeTiming();
    if (!ahead) q.set_queue({image});
    q.content_step();  // after the own text's pass: here it begins at once
    if (q.text_pass()) {
      s.ticker().strip().place_text(-100000, -100000);
      q.content_step();
    }
  }
  if (q.photo_count() != 1) state.SkipWithError("the picture was not drawn");
}

void BM_SwitchToBigJpegItem(benchmark::State& state) { switch_to_big_jpeg(state, true); }
BENCHMARK(BM_SwitchToBigJpegItem)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwitchToBigJpegItemDecodedAtTheSwitch(benchmark::State& state) { switch_to_big_jpeg(state, false); }
BENCHMARK(BM_SwitchToBigJpegItemDecodedAtTheSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaceLogoBigJpeg(benchmark::State& state) {
  Strip& s = strip();
  for (auto _ : state) s.ticker().logo().load_logo_image(s.jpeg);
}
BENCHMARK(BM_PlaceLogoBigJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::run_display_benchmarks("bench_content_queue", argc, argv); }
