// An RTF report may hold any bytes: whatever the reader makes of them is
// clean lines, each non-empty, valid UTF-8, trimmed and with single spaces.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/rtf.hpp"
#include "util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto text = orv::content::parse_rtf(bytes);
  if (!text) return 0;
  if (text->lines.empty()) std::abort();
  for (const auto& line : text->lines) {
    if (line.empty() || orv::utf8::validate(line)) std::abort();
    if (orv::utf8::trim(line).size() != line.size()) std::abort();
    if (line.find("  ") != std::string::npos) std::abort();
    for (unsigned char c : line)
      if (c < 0x20 || c == 0x7f) std::abort();
  }
  return 0;
}
