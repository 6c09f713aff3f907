#include "ticker/text_excerpt.hpp"

#include <algorithm>
#include <cmath>

#include "ticker/text_file.hpp"

namespace orv::layout {

bool drawn_by_excerpt(std::string_view text) {
  return text.size() > kLongTextBytes && text.find_first_of(std::string_view("\t\0", 2)) == std::string_view::npos &&
         text_file::first_invalid_byte(text) == std::string_view::npos;
}

namespace {

// The length of the UTF-8 character at `i` (the text is valid UTF-8).
uint32_t char_length(const std::string& text, uint32_t i) {
  uint32_t n = 1;
  while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// A character's bytes (one to four) as one key.
uint32_t key_of(const std::string& text, uint32_t i, uint32_t n) {
  uint32_t key = 0;
  for (uint32_t k = 0; k < n; ++k) key = key << 8 | static_cast<unsigned char>(text[i + k]);
  return key;
}

}  // namespace

TextMeasure::TextMeasure(std::string_view text, int line_height, const std::function<int(std::string_view)>& advance)
    : text_(text), line_height_(std::max(line_height, 1)) {
  const auto size = static_cast<uint32_t>(text_.size());
  lines_.push_back({0, 0});
  marks_.push_back({0, 0});
  int x = 0, count = 0;
  for (uint32_t i = 0; i < size;) {
    if (text_[i] == '\n') {
      lines_.back().end = i;
      ++i;
      lines_.push_back({static_cast<uint32_t>(marks_.size()), 0});
      marks_.push_back({i, 0});
      x = 0;
      count = 0;
      continue;
    }
    if (count > 0 && count % kStride == 0) marks_.push_back({i, x});
    const uint32_t n = char_length(text_, i);
    const uint32_t key = key_of(text_, i, n);
    auto it = advances_.find(key);
    if (it == advances_.end()) it = advances_.emplace(key, advance(std::string_view(text_).substr(i, n))).first;
    x += it->second;
    ++count;
    i += n;
  }
  lines_.back().end = size;
}

int TextMeasure::advance_at(uint32_t byte, uint32_t& next) const {
  const uint32_t n = char_length(text_, byte);
  next = byte + n;
  return advances_.at(key_of(text_, byte, n));
}

TextMeasure::Mark TextMeasure::find(size_t line, double x, bool ending) const {
  const auto first = marks_.begin() + lines_[line].first_mark;
  const auto last = line + 1 < lines_.size() ? marks_.begin() + lines_[line + 1].first_mark : marks_.end();
  // The last mark that still comes before the character sought (the line's
  // first always does, or is it).
  auto m = std::upper_bound(first + 1, last, x,
                            [ending](double v, const Mark& mark) { return ending ? v < mark.x : v <= mark.x; });
  Mark at = *(m - 1);
  const uint32_t end = lines_[line].end;
  while (at.byte < end) {
    uint32_t next = 0;
    const int w = advance_at(at.byte, next);
    if (ending ? at.x + w > x : at.x >= x) break;
    at = {next, at.x + w};
  }
  return at;
}

Excerpt TextMeasure::excerpt(const Rect& cover) const {
  const auto count = static_cast<double>(lines_.size());
  const double h = line_height_;
  // A line number that is no number (a cover or line height that is none)
  // counts as the lowest; a plain cast of NaN is undefined.
  auto within = [&](double line, double lo) {
    return static_cast<size_t>(std::isnan(line) ? lo : std::clamp(line, lo, count));
  };
  const size_t first = within(std::floor(cover.y1 / h), 0.0);
  const size_t end = within(std::ceil(cover.y2 / h), static_cast<double>(first));
  Excerpt e;
  e.first_line = static_cast<int>(first);
  if (first == end) return e;

  const bool one_line = end - first == 1;
  for (size_t l = first; l < end; ++l) {
    Mark a = *(marks_.begin() + lines_[l].first_mark);
    if (one_line) {
      a = find(l, cover.x1, true);
      e.x = a.x;
    }
    const uint32_t b = std::max(find(l, cover.x2, false).byte, a.byte);
    if (l > first) e.text += '\n';
    e.text.append(text_, a.byte, b - a.byte);
  }
  return e;
}

}  // namespace orv::layout
