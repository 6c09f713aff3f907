// RTF reports on the UI thread, on a real Tk: from the tick that reaches a
// report to the tick that shows it, the longest single content step (the
// longest the UI thread waits on the item, target 100 ms) and the time until
// its lines show, for
//   - ten paragraphs of some 400 words (22 KB), each far wider than the strip;
//   - one paragraph of 1 MB and one of 20 MB;
//   - a report of a million lines (7 MB);
//   - a report just under the 64 MiB cap, and one of 300 MB (sparse: refused
//     unread).
// Each iteration touches the file, so that the report is read afresh.
// Counters: step_max_ms (the longest step), show_ms (until it shows, or the
// item is skipped), peak_rss_mb (the process's peak so far).
// Needs a display: without DISPLAY it says so and measures nothing.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "content/content_queue.hpp"
#include "in_process.hpp"
#include "needs_display.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using orv::content::ContentItem;

struct Strip : bench::InProcessStrip {
  Strip() : InProcessStrip("{\"scroll_speed\": 100000000, \"logo_animation_enabled\": false}") {
    tk().update_idletasks();
  }
};

Strip& strip() {
  static Strip s;
  return s;
}

// Writes the report once, in pieces (never whole in memory).
std::string report(const std::string& name, const std::function<void(std::ofstream&)>& write) {
  const fs::path path = strip().dir() / name;
  if (!fs::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    write(out);
  }
  return path.string();
}

void paragraphs(std::ofstream& out, int count, size_t bytes_each) {
  out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
  const std::string word = "headline ";
  for (int p = 0; p < count; ++p) {
    for (size_t n = 0; n < bytes_each; n += word.size()) out << word;
    out << "\\par\r\n";
  }
  out << "}";
}

std::string ten_paragraphs() {
  return report("ten.rtf", [](std::ofstream& out) { paragraphs(out, 10, 2200); });
}
std::string one_paragraph_1mb() {
  return report("one1.rtf", [](std::ofstream& out) { paragraphs(out, 1, size_t{1} << 20); });
}
std::string one_paragraph_20mb() {
  return report("one20.rtf", [](std::ofstream& out) { paragraphs(out, 1, size_t{20} << 20); });
}
std::string million_lines() {
  return report("lines.rtf", [](std::ofstream& out) { paragraphs(out, 1'000'000, 1); });
}
std::string just_under_the_cap() {
  return report("cap.rtf", [](std::ofstream& out) { paragraphs(out, 64 * 1024 - 2, 1000); });
}
// Sparse: refused for its size, its bytes are never read.
std::string three_hundred_mb() {
  std::string path = report("300.rtf", [](std::ofstream& out) { paragraphs(out, 1, 100); });
  fs::resize_file(path, std::uintmax_t{300} << 20);
  return path;
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void show_report(benchmark::State& state, const std::string& path) {
  if (!bench::have_display(state)) return;
  Strip& s = strip();
  orv::content::ContentQueue& q = s.ticker().content_queue();
  ContentItem item;
  item.type = orv::content::ContentKind::Report;
  item.format = orv::content::ReportFormat::Rtf;
  item.path = path;
  double step_max = 0, show_total = 0;
  int shown = 0;
  for (auto _ : state) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(shown + 1));
    q.set_queue({});
    q.content_step();                                       // the round ends
    s.ticker().strip().place_text(-1'000'000, -1'000'000);  // and the own text's pass with the next step
    q.set_queue({item});
    const auto start = Clock::now();
    while (true) {
      const auto t0 = Clock::now();
      q.content_step();
      const auto t1 = Clock::now();
      step_max = std::max(step_max, std::chrono::duration<double, std::milli>(t1 - t0).count());
      // Shown, or skipped (the round ended: the own text's pass).
      if (q.current_content_item() || q.text_pass()) break;
      if (t1 - start > std::chrono::seconds(60)) {
        state.SkipWithError("the report never showed");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the next tick
    }
    show_total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++shown;
    // No event loop here: a refused report's message box would wait for an answer.
  }
  state.counters["step_max_ms"] = step_max;
  state.counters["show_ms"] = shown ? show_total / shown : 0;
  state.counters["peak_rss_mb"] = peak_rss_mb();
  q.set_queue({});
  q.content_step();
}

void BM_ReportTenWideParagraphs(benchmark::State& state) { show_report(state, ten_paragraphs()); }
void BM_ReportOneParagraph1MB(benchmark::State& state) { show_report(state, one_paragraph_1mb()); }
void BM_ReportOneParagraph20MB(benchmark::State& state) { show_report(state, one_paragraph_20mb()); }
void BM_ReportMillionLines(benchmark::State& state) { show_report(state, million_lines()); }
void BM_ReportJustUnderTheCap(benchmark::State& state) { show_report(state, just_under_the_cap()); }
void BM_Report300MBRefused(benchmark::State& state) { show_report(state, three_hundred_mb()); }

BENCHMARK(BM_ReportTenWideParagraphs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReportOneParagraph1MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReportOneParagraph20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReportMillionLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReportJustUnderTheCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Report300MBRefused)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench::run_display_benchmarks("bench_content_reports", argc, argv); }
