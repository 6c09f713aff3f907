#pragma once
// A whole `main` for Google Benchmark's registered benchmarks that fails
// (exit 1, with a line naming them) when a benchmark did not run: one that
// ended with an error (SkipWithError) prints its message and no figure, and
// Google Benchmark alone would still end with status 0.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

class CountingReporter : public benchmark::ConsoleReporter {
 public:
  std::vector<std::string> failed;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.error_occurred) failed.push_back(r.benchmark_name());
    ConsoleReporter::ReportRuns(runs);
  }
};

// Runs what the command line selects; `program` names the lines it writes.
inline int run_benchmarks(const char* program, int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CountingReporter reporter;
  const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (ran == 0) {
    std::printf("%s: FAILED: no benchmark ran\n", program);
    return 1;
  }
  if (!reporter.failed.empty()) {
    std::printf("%s: FAILED: %zu of %zu benchmarks did not run (their errors are above):", program,
                reporter.failed.size(), ran);
    for (const std::string& name : reporter.failed) std::printf(" %s", name.c_str());
    std::printf("\n");
    return 1;
  }
  return 0;
}

}  // namespace bench
