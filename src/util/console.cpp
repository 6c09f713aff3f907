/*
 * Writes each console line under one lock, so lines from several threads do not mix.
 */
#include "util/console.hpp"

#include <cstdio>
#include <mutex>

#include "util/error.hpp"

namespace orv {
namespace {
std::mutex console_mutex;
}

void console_line(const std::string& line) {
  std::lock_guard lock(console_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void report_with_trace(const std::string& prefix, const std::exception& e) {
  console_line(prefix + ": " + e.what());
  std::string trace = trace_of(e);
  // console_line has released the mutex by now; holding it across that call would deadlock.
  std::lock_guard lock(console_mutex);
  std::fwrite(trace.data(), 1, trace.size(), stderr);
  std::fflush(stderr);
}

}  // namespace orv
