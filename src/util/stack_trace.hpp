#pragma once
// The platform's part of the stack traces that errors carry: recording the
// return addresses of the current call stack, and describing them.
#include <string>
#include <vector>

namespace orv::stack_trace {

// The return addresses of the caller's stack, innermost first, without this
// function's own frame.
std::vector<void*> capture();

// One line per frame: "  #0 description\n", under a heading.
std::string format(const std::vector<void*>& frames);

}  // namespace orv::stack_trace
