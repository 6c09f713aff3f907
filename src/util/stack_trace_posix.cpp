/*
 * Records up to 64 return addresses with backtrace() and turns them into text as a separate step.
 * capture() only walks the stack; the symbol lookup and demangling wait until format() gets those
 * addresses and passes each symbol line through describe_frame().
 */
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "util/stack_trace.hpp"

namespace orv::stack_trace {
namespace {

constexpr int kMaxFrames = 64;

// backtrace_symbols gives "binary(mangled+0x1f) [0xaddr]"; show the demangled
// function name where there is one.
std::string describe_frame(const char* symbol) {
  std::string s = symbol;
  auto open = s.find('(');
  auto plus = s.find('+', open == std::string::npos ? 0 : open);
  // In "app(_Z3foov+0x1f) [0x4011]" open is 3 and plus is 11, so the mangled name is the 7
  // characters between them. "app(+0x1f)" has no name there and comes back unchanged.
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
  std::string mangled = s.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                   std::free);
  // A plain C name such as main does not demangle, so its raw line is kept.
  if (status != 0 || !demangled) return s;
  return std::string(demangled.get()) + "  [" + s.substr(0, open) + "]";
}

}  // namespace

std::vector<void*> capture() {
  void* buf[kMaxFrames];
  int n = backtrace(buf, kMaxFrames);
  // Skip capture itself.
  return std::vector<void*>(buf + (n > 1 ? 1 : 0), buf + n);
}

std::string format(const std::vector<void*>& frames) {
  std::ostringstream out;
  out << "Stack trace (most recent call first):\n";
  if (frames.empty()) return out.str();
  // The pointers and their strings share one malloc'ed block, so a single free releases them all.
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames.data(), static_cast<int>(frames.size())),
                                                  std::free);
  for (size_t i = 0; i < frames.size(); ++i) {
    out << "  #" << i << " " << (symbols ? describe_frame(symbols.get()[i]) : "?") << "\n";
  }
  return out.str();
}

}  // namespace orv::stack_trace
