// The excerpt of a long text, from the marks every few characters, is the
// one measuring every character gives, for any text and any rectangle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ticker/text_excerpt.hpp"
#include "ticker/text_file.hpp"

namespace {

// Widths of 0 to 4 pixels: zero-width characters too.
int advance(std::string_view ch) { return static_cast<unsigned char>(ch.back()) % 5; }

// Every character measured: the excerpt the long way.
orv::layout::Excerpt reference(const std::string& text, int line_height, const orv::layout::Rect& c) {
  struct Line {
    std::vector<size_t> byte;
    std::vector<int> x;
  };
  std::vector<Line> lines(1);
  int x = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      lines.back().byte.push_back(i);
      lines.back().x.push_back(x);
      lines.emplace_back();
      x = 0;
      ++i;
      continue;
    }
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    lines.back().byte.push_back(i);
    lines.back().x.push_back(x);
    x += advance(std::string_view(text).substr(i, n));
    i += n;
  }
  lines.back().byte.push_back(text.size());
  lines.back().x.push_back(x);

  const auto count = static_cast<double>(lines.size());
  const auto first = static_cast<size_t>(std::clamp(std::floor(c.y1 / line_height), 0.0, count));
  const auto end = static_cast<size_t>(std::clamp(std::ceil(c.y2 / line_height), static_cast<double>(first), count));
  orv::layout::Excerpt e;
  e.first_line = static_cast<int>(first);
  for (size_t l = first; l < end; ++l) {
    const Line& line = lines[l];
    const size_t chars = line.x.size() - 1;
    size_t a = 0;
    if (end - first == 1) {
      while (a < chars && line.x[a + 1] <= c.x1) ++a;
      e.x = line.x[a];
    }
    size_t b = 0;
    while (b < chars && line.x[b] < c.x2) ++b;
    b = std::max(a, b);
    if (l > first) e.text += '\n';
    e.text += text.substr(line.byte[a], line.byte[b] - line.byte[a]);
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Four 16-bit corners and a line height first, the text after them.
  if (size < 9) return 0;
  int16_t v[4];
  std::memcpy(v, data, sizeof v);
  const int line_height = 1 + data[8] % 20;
  const std::string text(reinterpret_cast<const char*>(data + 9), size - 9);
  if (orv::text_file::first_invalid_byte(text) != std::string::npos) return 0;
  const orv::layout::Rect cover{double(v[0]), double(v[1]), double(v[2]), double(v[3])};
  const orv::layout::TextMeasure measure(text, line_height, advance);
  // A tab or a zero character: the toolkit lays such a text out whole, and
  // no excerpt is cut from it.
  if (!measure.measurable()) return 0;
  if (!(measure.excerpt(cover) == reference(text, line_height, cover))) std::abort();
  return 0;
}
