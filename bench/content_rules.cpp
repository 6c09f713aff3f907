// The content queue's pure rules:
//   - reading an RTF report of 1 and 10 MB (a document, and hostile nesting):
//     the time must grow with the size, not faster;
//   - decoding a queue file of 20 and 1000 items (what a re-read costs).
#include <benchmark/benchmark.h>

#include <string>

#include "content/queue_file.hpp"
#include "content/rtf.hpp"
#include "run_benchmarks.hpp"

namespace {

// Repeats whole paragraphs only, so every group opened inside one is closed again and the final
// brace ends the document; the size passes `bytes` by less than a paragraph, plus that brace.
std::string rtf_document(size_t bytes) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1 \\pard\\f0\\fs22 ";
  const std::string paragraph =
      "Headline of the hour \\emdash  caf\\'e9, na\\u239?ve, 42 \\u8364? \\b bold\\b0  "
      "{\\field{\\*\\fldinst HYPERLINK \"https://example.org\"}{\\fldrslt link}}\\par\r\n";
  while (rtf.size() < bytes) rtf += paragraph;
  return rtf + "}";
}

std::string rtf_nesting(size_t bytes) {
  std::string rtf;
  // Each piece opens a group that nothing closes, so depth grows with size: the pieces take 5 and
  // 6 bytes in turn, and 1 MiB leaves 190,651 groups open at the end.
  for (size_t i = 0; rtf.size() < bytes; ++i) rtf += i % 2 ? "{\\b0 x" : "{\\b y";
  return rtf;
}

void BM_ParseRtfDocument(benchmark::State& state) {
  const std::string rtf = rtf_document(static_cast<size_t>(state.range(0)) << 20);
  for (auto _ : state) benchmark::DoNotOptimize(orv::content::parse_rtf(rtf));
  // Gives a rate in bytes per second: about the same at 1 and 10 MiB when the time grows with the
  // size, lower at 10 when it grows faster.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ParseRtfDocument)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ParseRtfNesting(benchmark::State& state) {
  const std::string rtf = rtf_nesting(static_cast<size_t>(state.range(0)) << 20);
  for (auto _ : state) benchmark::DoNotOptimize(orv::content::parse_rtf(rtf));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ParseRtfNesting)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_DecodeQueue(benchmark::State& state) {
  std::vector<orv::content::ContentItem> items;
  for (int i = 0; i < state.range(0); ++i) {
    orv::content::ContentItem item;
    item.type = i % 2 ? orv::content::ContentKind::Marker : orv::content::ContentKind::Image;
    item.text = "Item " + std::to_string(i) + " caf\xc3\xa9";
    item.icon_path = "/pics/icon.png";
    item.path = "/pics/picture.jpg";
    item.width = 6000;
    item.height = 4000;
    item.max_width = 1820;
    item.max_height = 540;
    items.push_back(item);
  }
  // Encoded once outside the timed loop, so the figure is for decoding alone, per whole queue and
  // not per item.
  const std::string text = orv::content::encode_queue(items);
  const orv::content::QueueReadContext context{{1920, 1080}, {}, {}};
  for (auto _ : state) benchmark::DoNotOptimize(orv::content::decode_queue(text, context));
}
BENCHMARK(BM_DecodeQueue)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks("bench_content_rules", argc, argv); }
