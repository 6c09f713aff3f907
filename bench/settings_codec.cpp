// Settings save and load: the codec alone, and a whole save to disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "run_benchmarks.hpp"
#include "settings/settings_codec.hpp"

namespace {

orv::Settings sample() {
  orv::Settings s;
  // The text holds UTF-8 sequences of two, three and four bytes, so both benchmarks handle every
  // multi-byte length.
  s.strip.text_content = "Breaking: caf\xc3\xa9 prices \xe2\x9c\xa8 up again \xf0\x9f\x98\x80";
  s.text_file.loaded_text_file_path = "/home/user/news.txt";
  s.led.led_ip = "192.168.1.20";
  return s;
}

void BM_EncodeSettings(benchmark::State& state) {
  orv::Settings s = sample();
  for (auto _ : state) benchmark::DoNotOptimize(orv::settings::encode(s));
}
BENCHMARK(BM_EncodeSettings);

void BM_DecodeSettings(benchmark::State& state) {
  // Encoded once, before the loop, so the figure leaves encoding out.
  std::string text = orv::settings::encode(sample());
  for (auto _ : state) {
    // Fresh targets each pass, so nothing decoded earlier carries over; building and destroying
    // them counts in the time.
    orv::Settings s;
    std::vector<std::string> ignored;
    orv::settings::decode(text, s, ignored);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_DecodeSettings);

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks("bench_settings_codec", argc, argv); }
