#pragma once
// One call per benchmark iteration; a failure ends the benchmark with its
// message and trace instead of ending the program.
#include <benchmark/benchmark.h>

#include <string>

#include "util/error.hpp"

namespace bench {

template <class F>
void measure(benchmark::State& state, F call) {
  for (auto _ : state) {
    try {
      call();
    } catch (const orv::Error& e) {
      state.SkipWithError((std::string(e.what()) + "\n" + e.trace()).c_str());
      break;
    }
  }
}

}  // namespace bench
