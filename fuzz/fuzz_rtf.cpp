// An RTF report may hold any bytes: whatever the reader makes of them is
// clean lines, each non-empty, valid UTF-8, trimmed and with single spaces;
// read in pieces of any size and with limits on what is kept, it gives the
// first lines of the whole reading, each cut, with the same count and style.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/rtf.hpp"
#include "util/utf8.hpp"

namespace {

size_t chars(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xc0) != 0x80;
  return n;
}

// The first `n` characters of a clean line, and "…" when it had more.
std::string cut(const std::string& line, size_t n) {
  if (chars(line) <= n) return line;
  size_t at = 0;
  for (size_t seen = 0; at < line.size(); ++at) {
    if ((static_cast<unsigned char>(line[at]) & 0xc0) != 0x80 && seen++ == n) break;
  }
  return line.substr(0, at) + "\xe2\x80\xa6";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto text = orv::content::parse_rtf(bytes);

  // The limits and the pieces' length follow from the input.
  const orv::content::RtfLimits limits{size % 7, 1 + size % 13};
  const size_t piece = 1 + (size > 0 ? data[0] % 61 : 0);
  orv::content::RtfReader reader(limits);
  for (size_t i = 0; i < size; i += piece) reader.feed(bytes.substr(i, piece));
  auto kept = reader.finish();
  if (text.has_value() != kept.has_value()) std::abort();
  if (!text) return 0;

  if (text->lines.empty() || text->line_count != text->lines.size()) std::abort();
  for (const auto& line : text->lines) {
    if (line.empty() || orv::utf8::validate(line)) std::abort();
    if (orv::utf8::trim(line).size() != line.size()) std::abort();
    if (line.find("  ") != std::string::npos) std::abort();
    for (unsigned char c : line)
      if (c < 0x20 || c == 0x7f) std::abort();
  }
  if (kept->line_count != text->line_count || kept->bold != text->bold || kept->italic != text->italic) std::abort();
  if (kept->lines.size() != std::min(limits.max_lines, text->lines.size())) std::abort();
  for (size_t i = 0; i < kept->lines.size(); ++i)
    if (kept->lines[i] != cut(text->lines[i], limits.max_line_chars)) std::abort();
  return 0;
}
