// The text file source:
//   - one watch check of an unchanged file (what the ticker pays once a minute);
//   - reading a 50 MB file into ticker text (the UI thread stands still for it);
//   - with a display: the whole check of a changed 1 MB file, reload and
//     re-layout of the strip included, in a ticker built in this process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "in_process.hpp"
#include "needs_display.hpp"
#include "run_benchmarks.hpp"
#include "ticker/text_file.hpp"
#include "ticker/text_ticker.hpp"
#include "tk/interp.hpp"

namespace fs = std::filesystem;

namespace {

using bench::have_display;
using bench::InProcessStrip;
using bench::TempDir;

// `bytes` of text in lines, with Windows line ends and some non-ASCII.
void write_text(const fs::path& p, size_t bytes) {
  const std::string line = "Headline of the hour \xe2\x80\x94 caf\xc3\xa9, na\xc3\xafve, 42 \xe2\x82\xac\r\n";
  std::ofstream out(p, std::ios::binary);
  for (size_t n = 0; n < bytes; n += line.size()) out << line;
}

void BM_CheckUnchangedFile(benchmark::State& state) {
  TempDir dir;
  const fs::path file = dir.path / "news.txt";
  write_text(file, 1000);
  const auto recorded = fs::last_write_time(file);
  for (auto _ : state) {
    auto found = orv::text_file::probe(file, recorded);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_CheckUnchangedFile)->Unit(benchmark::kMicrosecond);

void BM_ReadTextFile(benchmark::State& state) {
  TempDir dir;
  const fs::path file = dir.path / "big.txt";
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  write_text(file, size);
  const auto decoding = state.range(1) ? orv::text_file::Decoding::Strict : orv::text_file::Decoding::Lenient;
  for (auto _ : state) {
    std::string text = orv::text_file::read_text_file(file, decoding);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_ReadTextFile)->ArgNames({"MB", "strict"})->Args({50, 1})->Args({50, 0})->Unit(benchmark::kMillisecond);

// The same check as the watch runs it, inside a ticker built in this process.
void BM_CheckUnchangedFileInTheTicker(benchmark::State& state) {
  if (!have_display(state)) return;
  InProcessStrip strip;
  const fs::path file = strip.dir() / "news.txt";
  write_text(file, 1000);
  orv::TextTicker& t = strip.ticker();
  t.settings().text_file.loaded_text_file_path = file.string();
  t.text_source().resume_at_start();  // the watch, with the file's time recorded
  for (auto _ : state) t.text_source().check_and_reload_file();
}
BENCHMARK(BM_CheckUnchangedFileInTheTicker)->Unit(benchmark::kMicrosecond);

// A reload as the watch does it: the file's time differs, so it is read,
// becomes the text of both items and the strip is laid out and drawn again.
void BM_ReloadChangedFileIntoTheStrip(benchmark::State& state) {
  if (!have_display(state)) return;
  InProcessStrip strip;
  const fs::path file = strip.dir() / "news.txt";
  write_text(file, static_cast<size_t>(state.range(0)) << 20);
  tk::Interp& tk = strip.tk();
  orv::TextTicker& t = strip.ticker();
  t.settings().text_file.loaded_text_file_path = file.string();
  t.text_source().resume_at_start();
  const fs::file_time_type written = fs::last_write_time(file);
  int round = 0;
  for (auto _ : state) {
    // A new time, so that the check reads the file again.
    state.PauseTiming();
    fs::last_write_time(file, written + std::chrono::seconds(++round));
    state.ResumeTiming();
    t.text_source().check_and_reload_file();
    tk.update_idletasks();  // the redraw
  }
  if (t.settings().strip.text_content.empty()) state.SkipWithError("nothing was loaded");
}
BENCHMARK(BM_ReloadChangedFileIntoTheStrip)->ArgName("MB")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks("bench_text_source", argc, argv); }
