#pragma once
// The benchmarks that draw on a real Tk and the display they need: without
// one they say so, measure nothing and fail (exit 1: a bench that did not run
// is not a bench that passed); with one, Tk is made ready for the process
// before anything else.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "run_benchmarks.hpp"
#include "tk/interp.hpp"

namespace bench {

// Whether DISPLAY names a display; when not, says so under `program`'s name.
inline bool display_set(const char* program) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  std::printf("%s: FAILED: DISPLAY is not set; nothing measured\n", program);
  return false;
}

// For a benchmark that needs a display among others that do not: whether
// DISPLAY is set; when not, the benchmark is marked skipped.
inline bool have_display(benchmark::State& state) {
  if (std::getenv("DISPLAY")) return true;
  state.SkipWithError("needs a display (DISPLAY is not set)");
  return false;
}

// A whole `main` for Google Benchmark's registered benchmarks that need a
// display: `prepare` runs once Tk is ready, before the first benchmark.
inline int run_display_benchmarks(const char* program, int argc, char** argv,
                                  const std::function<void()>& prepare = {}) {
  if (!display_set(program)) return 1;
  tk::init_process(argv[0]);
  if (prepare) prepare();
  return run_benchmarks(program, argc, argv);
}

}  // namespace bench
