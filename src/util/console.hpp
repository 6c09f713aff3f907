#pragma once
// The console: start-up notes and one-line reports on standard output, stack
// traces on the error stream. Lines are written whole and flushed at once, from
// any thread.
#include <exception>
#include <string>

namespace orv {

void console_line(const std::string& line);

// "{prefix}: {e.what()}" on the console, then the stack trace on stderr.
void report_with_trace(const std::string& prefix, const std::exception& e);

}  // namespace orv
