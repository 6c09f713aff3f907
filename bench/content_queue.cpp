// The content queue's work on the UI thread, on a real Tk:
//   - the content step of a tick while an item shows and nothing changes
//     (the exit test and the moves of its drawn items): target 0.1 ms;
//   - switching to an image item of a 6000 x 4000 JPEG (its picture decoded
//     ahead while the text ran, handed to a photo, drawn; the strip
//     enlarged): target no more than placing a logo from the same file
//     (BM_PlaceLogoBigJpeg); and the same when the file has just changed, so
//     that its picture is still being decoded at the switch (the switch
//     never waits for it: target 1 ms).
// Needs a display: without DISPLAY it says so and measures nothing.
#include <benchmark/benchmark.h>
#include <tcl.h>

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

// The decodes run on another thread and arrive through the event loop.
void wait_for_pictures(orv::content::ContentQueue& q) {
  while (q.pictures_pending() > 0) {
    if (!Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The switch from the ticker's own text to the image item. `ahead`: as it
// happens in the ticker, the picture decoded ahead while the text ran (its
// decode is waited for outside the timing); otherwise the file has just
// changed and its picture is on its way at the switch.
void switch_to_big_jpeg(benchmark::State& state, bool ahead) {
  Strip& s = strip();
  orv::content::ContentQueue& q = s.ticker().content_queue();
  ContentItem image = q.make_image(s.jpeg);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    q.set_queue({});
    q.content_step();  // the round ends
    if (!ahead) {
      wait_for_pictures(q);
      fs::last_write_time(s.jpeg, fs::file_time_type::clock::now() + std::chrono::seconds(++round));
    }
    q.set_queue({image});
    if (ahead) wait_for_pictures(q);
    state.ResumeTiming();
    q.content_step();  // after the own text's pass: here it begins at once
    if (q.text_pass()) {
      s.ticker().strip().place_text(-100000, -100000);
      q.content_step();
    }
  }
  wait_for_pictures(q);
  if (ahead && q.photo_count() != 1) state.SkipWithError("the picture was not drawn");
}

void BM_SwitchToBigJpegItem(benchmark::State& state) { switch_to_big_jpeg(state, true); }
BENCHMARK(BM_SwitchToBigJpegItem)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwitchToBigJpegItemStillDecoding(benchmark::State& state) { switch_to_big_jpeg(state, false); }
BENCHMARK(BM_SwitchToBigJpegItemStillDecoding)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaceLogoBigJpeg(benchmark::State& state) {
  Strip& s = strip();
  for (auto _ : state) s.ticker().logo().load_logo_image(s.jpeg);
}
BENCHMARK(BM_PlaceLogoBigJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::run_display_benchmarks("bench_content_queue", argc, argv); }
