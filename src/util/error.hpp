#pragma once
// Errors raised by Orvanta's own code, and the stack traces the console shows
// after the top-level report and after effects failures.
#include <stdexcept>
#include <string>
#include <vector>

namespace orv {

// A failure with a message meant for the console or a message box. It records
// the call stack where it was raised, because a C++ exception carries none.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& what);
  // The frames recorded at construction, one per line, innermost first.
  std::string trace() const;

 private:
  std::vector<void*> frames_;
};

// The current call stack, formatted as Error::trace() formats it.
std::string current_stack_trace();

// The stack trace to print for an exception caught at a report: the frames
// recorded where it was raised when it is one of ours, else where it was caught.
std::string trace_of(const std::exception& e);

// "what: <strerror(err)>" as an Error.
[[noreturn]] void throw_errno(const std::string& what, int err);

}  // namespace orv
