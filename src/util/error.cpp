#include "util/error.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace orv {
namespace {

constexpr int kMaxFrames = 64;

std::vector<void*> capture_frames() {
  void* buf[kMaxFrames];
  int n = backtrace(buf, kMaxFrames);
  // Skip capture_frames itself.
  return std::vector<void*>(buf + (n > 1 ? 1 : 0), buf + n);
}

// backtrace_symbols gives "binary(mangled+0x1f) [0xaddr]"; show the demangled
// function name where there is one.
std::string describe_frame(const char* symbol) {
  std::string s = symbol;
  auto open = s.find('(');
  auto plus = s.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
  std::string mangled = s.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                   std::free);
  if (status != 0 || !demangled) return s;
  return std::string(demangled.get()) + "  [" + s.substr(0, open) + "]";
}

std::string format_frames(const std::vector<void*>& frames) {
  std::ostringstream out;
  out << "Stack trace (most recent call first):\n";
  if (frames.empty()) return out.str();
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames.data(), static_cast<int>(frames.size())),
                                                  std::free);
  for (size_t i = 0; i < frames.size(); ++i) {
    out << "  #" << i << " " << (symbols ? describe_frame(symbols.get()[i]) : "?") << "\n";
  }
  return out.str();
}

}  // namespace

Error::Error(const std::string& what) : std::runtime_error(what), frames_(capture_frames()) {}

std::string Error::trace() const { return format_frames(frames_); }

std::string current_stack_trace() { return format_frames(capture_frames()); }

std::string trace_of(const std::exception& e) {
  if (auto* ours = dynamic_cast<const Error*>(&e)) return ours->trace();
  return current_stack_trace();
}

void throw_errno(const std::string& what, int err) { throw Error(what + ": " + std::strerror(err)); }

}  // namespace orv
