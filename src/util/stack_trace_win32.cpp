#include <windows.h>

#include <cstdio>
#include <sstream>

#include "util/stack_trace.hpp"

namespace orv::stack_trace {
namespace {

constexpr int kMaxFrames = 64;

// The program ships without a symbol file Windows can read, so a frame is
// named by its module and the offset into it ("orvanta.exe+0x1a2b3"), which
// addr2line turns into a function and line against the build.
std::string describe_frame(void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", address);
    return buf;
  }
  wchar_t wide[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, wide, MAX_PATH);
  std::wstring path(wide, n);
  std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
  char utf8[MAX_PATH * 4];
  int len =
      WideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), utf8, sizeof utf8, nullptr, nullptr);
  char offset[32];
  std::snprintf(offset, sizeof offset, "+0x%llx",
                static_cast<unsigned long long>(static_cast<char*>(address) - reinterpret_cast<char*>(module)));
  return std::string(utf8, len > 0 ? static_cast<size_t>(len) : 0) + offset;
}

}  // namespace

std::vector<void*> capture() {
  void* buf[kMaxFrames];
  // Skip capture itself.
  USHORT n = RtlCaptureStackBackTrace(1, kMaxFrames, buf, nullptr);
  return std::vector<void*>(buf, buf + n);
}

std::string format(const std::vector<void*>& frames) {
  std::ostringstream out;
  out << "Stack trace (most recent call first):\n";
  for (size_t i = 0; i < frames.size(); ++i) out << "  #" << i << " " << describe_frame(frames[i]) << "\n";
  return out.str();
}

}  // namespace orv::stack_trace
