// The strip at the font sizes it allows, in a ticker built in this process:
//   - a change of the font size, re-layout and redraw included (what the
//     "📏 Font Size" prompt or a loaded setting costs);
//   - one scroll tick with its redraw at that size.
// At the largest size allowed a step still fits the fastest tick (10 ms);
// 800 points, twice the limit, is measured for comparison. Sizes far beyond
// took seconds per redraw, or ended the program with BadAlloc.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "in_process.hpp"
#include "needs_display.hpp"
#include "run_benchmarks.hpp"
#include "ticker/layout_rules.hpp"
#include "ticker/text_ticker.hpp"
#include "tk/interp.hpp"

namespace {

using bench::have_display;
using bench::InProcessStrip;

// Draws what is pending and waits until the X server has done it too (a
// query answers only after every request before it). The scroll tick's own
// timer is not run: only the step measured moves the text.
void draw(tk::Interp& tk) {
  tk.update_idletasks();
  tk.call({"winfo", "pointerx", "."});
}

// The sizes both benchmarks measure at: the default, the largest in points
// and in pixels, and one beyond the limit for comparison.
void font_sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("size")
      ->Arg(24)
      ->Arg(orv::layout::kMaxFontSize)
      ->Arg(-orv::layout::kMaxFontSize)
      ->Arg(800)  // beyond the limit, for comparison
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// Alternates between the default size and the one measured, so that every
// change re-lays the strip out and draws the glyphs at the new size.
void BM_FontSizeChange(benchmark::State& state) {
  if (!have_display(state)) return;
  InProcessStrip strip;
  tk::Interp& tk = strip.tk();
  orv::TextTicker& t = strip.ticker();
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    t.settings().strip.font_size = 24;
    t.update_text();
    const int middle_row = t.strip().height() / 2;
    t.place_text(10, middle_row);  // the text's left part on the screen
    draw(tk);
    state.ResumeTiming();
    t.settings().strip.font_size = size;
    t.update_text();
    draw(tk);
  }
  state.counters["height"] = t.strip().height();
}
BENCHMARK(BM_FontSizeChange)->Apply(font_sizes);

void BM_ScrollTickAtFontSize(benchmark::State& state) {
  if (!have_display(state)) return;
  InProcessStrip strip;
  tk::Interp& tk = strip.tk();
  orv::TextTicker& t = strip.ticker();
  t.settings().strip.font_size = static_cast<int>(state.range(0));
  t.update_text();
  // The text's left part on the screen, where every step redraws glyphs.
  const int middle_row = t.strip().height() / 2;
  t.place_text(10, middle_row);
  draw(tk);
  for (auto _ : state) {
    t.scroll_text();
    draw(tk);
  }
}
BENCHMARK(BM_ScrollTickAtFontSize)->Apply(font_sizes);

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks("bench_font_sizes", argc, argv); }
