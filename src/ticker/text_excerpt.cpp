#include "ticker/text_excerpt.hpp"

#include <algorithm>
#include <cmath>

#include "ticker/text_file.hpp"

namespace orv::layout {

bool drawn_by_excerpt(std::string_view text) {
  return text.size() > kLongTextBytes && text.find_first_of(std::string_view("\t\0", 2)) == std::string_view::npos &&
         text_file::first_invalid_byte(text) == std::string_view::npos;
}

TextMeasure::TextMeasure(std::string_view text, int line_height,
                         const std::function<int(std::string_view)>& advance)
    : text_(text), line_height_(std::max(line_height, 1)) {
  lines_.emplace_back();
  int x = 0;
  for (size_t i = 0; i < text_.size();) {
    if (text_[i] == '\n') {
      lines_.back().byte.push_back(static_cast<uint32_t>(i));
      lines_.back().x.push_back(x);
      lines_.emplace_back();
      x = 0;
      ++i;
      continue;
    }
    size_t n = 1;
    while (i + n < text_.size() && (static_cast<unsigned char>(text_[i + n]) & 0xC0) == 0x80) ++n;
    lines_.back().byte.push_back(static_cast<uint32_t>(i));
    lines_.back().x.push_back(x);
    x += advance(std::string_view(text_).substr(i, n));
    i += n;
  }
  lines_.back().byte.push_back(static_cast<uint32_t>(text_.size()));
  lines_.back().x.push_back(x);
}

Excerpt TextMeasure::excerpt(const Rect& cover) const {
  const auto count = static_cast<double>(lines_.size());
  const double h = line_height_;
  const auto first = static_cast<size_t>(std::clamp(std::floor(cover.y1 / h), 0.0, count));
  const auto end = static_cast<size_t>(std::clamp(std::ceil(cover.y2 / h), static_cast<double>(first), count));
  Excerpt e;
  e.first_line = static_cast<int>(first);
  if (first == end) return e;

  const bool one_line = end - first == 1;
  for (size_t l = first; l < end; ++l) {
    const Line& line = lines_[l];
    const size_t chars = line.x.size() - 1;
    // The first character that ends after x1 and the first that starts at or
    // after x2: x[k + 1] is where character k ends.
    size_t a = 0;
    if (one_line) {
      a = static_cast<size_t>(std::upper_bound(line.x.begin() + 1, line.x.end(), cover.x1,
                                               [](double v, int x) { return v < x; }) -
                              (line.x.begin() + 1));
      a = std::min(a, chars);
      e.x = line.x[a];
    }
    size_t b = static_cast<size_t>(
        std::lower_bound(line.x.begin(), line.x.end(), cover.x2, [](int x, double v) { return x < v; }) -
        line.x.begin());
    b = std::clamp(b, a, chars);
    if (l > first) e.text += '\n';
    e.text.append(text_, line.byte[a], line.byte[b] - line.byte[a]);
  }
  return e;
}

}  // namespace orv::layout
