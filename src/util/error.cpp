/*
 * Captures the stack while an Error is built and turns it into text when a trace is asked for.
 */
#include "util/error.hpp"

#include <cstring>

#include "util/stack_trace.hpp"

namespace orv {

Error::Error(const std::string& what) : std::runtime_error(what), frames_(stack_trace::capture()) {}

std::string Error::trace() const { return stack_trace::format(frames_); }

std::string current_stack_trace() { return stack_trace::format(stack_trace::capture()); }

std::string trace_of(const std::exception& e) {
  // The cast looks at the dynamic type, so classes derived from Error keep their frames too.
  if (auto* ours = dynamic_cast<const Error*>(&e)) return ours->trace();
  return current_stack_trace();
}

void throw_errno(const std::string& what, int err) { throw Error(what + ": " + std::strerror(err)); }

}  // namespace orv
