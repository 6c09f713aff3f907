#include "ticker/text_excerpt.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ticker/text_file.hpp"

namespace orv::layout {

bool long_enough(std::string_view text) {
  // The measure counts bytes in 32 bits.
  return text.size() > kLongTextBytes && text.size() < UINT32_MAX;
}

namespace {

// Valid UTF-8 without a tab or a NUL. (memchr, not find_first_of: that looks
// each character up in the set, a call per character.)
bool measurable_bytes(std::string_view bytes) {
  return !std::memchr(bytes.data(), '\t', bytes.size()) && !std::memchr(bytes.data(), '\0', bytes.size()) &&
         text_file::first_invalid_byte(bytes) == std::string_view::npos;
}

}  // namespace

bool drawn_by_excerpt(std::string_view text) { return long_enough(text) && measurable_bytes(text); }

Rect text_item_box(const std::string& anchor, double x, double y, int width, int height, int margin) {
  // As the toolkit places a text item: its place rounded to the pixel, then
  // moved by the whole or half of the width and height, as the anchor says.
  int left = static_cast<int>(std::floor(x + 0.5));
  int top = static_cast<int>(std::floor(y + 0.5));
  const bool north = !anchor.empty() && anchor[0] == 'n';
  const bool south = !anchor.empty() && anchor[0] == 's';
  const bool west = !anchor.empty() && anchor.back() == 'w';
  const bool east = !anchor.empty() && anchor.back() == 'e';
  if (south) {
    top -= height;
  } else if (!north) {
    top -= height / 2;
  }
  if (east) {
    left -= width;
  } else if (!west) {
    left -= width / 2;
  }
  return Rect{static_cast<double>(left - margin), static_cast<double>(top), static_cast<double>(left + width + margin),
              static_cast<double>(top + height)};
}

namespace {

// The length of the UTF-8 character that starts with `lead` (valid UTF-8).
inline uint32_t char_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The code point of the character of `n` bytes at `p`.
inline uint32_t code_point(const unsigned char* p, uint32_t n) {
  switch (n) {
    case 1: return p[0];
    case 2: return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    case 3: return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    default: return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
  }
}

constexpr uint32_t kBmp = 0x10000;

}  // namespace

TextMeasure::TextMeasure(std::string_view text, int line_height, Advance advance)
    : TextMeasure(InSteps{}, text, line_height, std::move(advance)) {
  step(text_.size());
}

TextMeasure::TextMeasure(InSteps, std::string_view text, int line_height, Advance advance)
    : text_(text), line_height_(std::max(line_height, 1)), advance_(std::move(advance)), bmp_(kBmp, -1) {
  line_starts_.push_back(0);
}

int TextMeasure::advance_at(uint32_t byte, uint32_t& next) {
  const auto* p = reinterpret_cast<const unsigned char*>(text_.data()) + byte;
  const uint32_t n = char_length(*p);
  next = byte + n;
  const uint32_t cp = code_point(p, n);
  if (cp < kBmp) {
    int& w = bmp_[cp];
    if (w < 0) w = advance_(text_.substr(byte, n));
    return w;
  }
  auto it = astral_.find(cp);
  if (it == astral_.end()) it = astral_.emplace(cp, advance_(text_.substr(byte, n))).first;
  return it->second;
}

int TextMeasure::known_advance_at(uint32_t byte, uint32_t& next) const {
  const auto* p = reinterpret_cast<const unsigned char*>(text_.data()) + byte;
  const uint32_t n = char_length(*p);
  next = byte + n;
  const uint32_t cp = code_point(p, n);
  return cp < kBmp ? bmp_[cp] : astral_.at(cp);
}

bool TextMeasure::step(size_t bytes) {
  if (finished_) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
  const size_t size = text_.size();
  size_t limit = bytes >= size - pos_ ? size : pos_ + bytes;
  // The slice ends before a character's first byte, and is checked whole.
  for (int k = 0; k < 3 && limit < size && (p[limit] & 0xC0) == 0x80; ++k) ++limit;
  if (!measurable_bytes(text_.substr(pos_, limit - pos_))) {
    failed_ = finished_ = true;
    return true;
  }
  auto i = static_cast<uint32_t>(pos_);
  int x = x_, until_mark = until_mark_;
  while (i < limit) {
    const unsigned char c = p[i];
    if (c == '\n') {
      width_ = std::max(width_, x);
      ++i;
      if (line_count_++ % kLineStride == 0) line_starts_.push_back(i);  // the new line's number
      x = 0;
      until_mark = kStride;
      continue;
    }
    if (until_mark == 0) {
      marks_.push_back({i, x});
      until_mark = kStride;
    }
    --until_mark;
    if (c < 0x80) {
      int& w = bmp_[c];
      if (w < 0) w = advance_(text_.substr(i, 1));
      x += w;
      ++i;
    } else {
      uint32_t next = 0;
      x += advance_at(i, next);
      i = next;
    }
  }
  pos_ = i;
  x_ = x;
  until_mark_ = until_mark;
  if (pos_ < size) return false;
  width_ = std::max(width_, x);
  finished_ = true;
  return true;
}

uint32_t TextMeasure::line_start(size_t line) const {
  uint32_t at = line_starts_[line / kLineStride];
  for (size_t k = line % kLineStride; k > 0; --k) {
    const void* nl = std::memchr(text_.data() + at, '\n', text_.size() - at);
    at = static_cast<uint32_t>(static_cast<const char*>(nl) - text_.data()) + 1;
  }
  return at;
}

uint32_t TextMeasure::line_end(uint32_t start) const {
  const void* nl = std::memchr(text_.data() + start, '\n', text_.size() - start);
  return nl ? static_cast<uint32_t>(static_cast<const char*>(nl) - text_.data()) : static_cast<uint32_t>(text_.size());
}

TextMeasure::Mark TextMeasure::find(uint32_t start, uint32_t end, double x, bool ending) const {
  // The line's marks, then the last of them that still comes before the
  // character sought (or the line's start).
  const auto by_byte = [](const Mark& m, uint32_t b) { return m.byte < b; };
  const auto first = std::lower_bound(marks_.begin(), marks_.end(), start, by_byte);
  const auto last = std::lower_bound(first, marks_.end(), end, by_byte);
  auto m = std::upper_bound(first, last, x,
                            [ending](double v, const Mark& mark) { return ending ? v < mark.x : v <= mark.x; });
  Mark at = m == first ? Mark{start, 0} : *(m - 1);
  while (at.byte < end) {
    uint32_t next = 0;
    const int w = known_advance_at(at.byte, next);
    if (ending ? at.x + w > x : at.x >= x) break;
    at = {next, at.x + w};
  }
  return at;
}

Excerpt TextMeasure::excerpt(const Rect& cover) const {
  const auto count = static_cast<double>(line_count_);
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
  uint32_t start = line_start(first);
  for (size_t l = first; l < end; ++l) {
    const uint32_t stop = line_end(start);
    Mark a{start, 0};
    if (one_line) {
      a = find(start, stop, cover.x1, true);
      e.x = a.x;
    }
    const uint32_t b = std::max(find(start, stop, cover.x2, false).byte, a.byte);
    if (l > first) e.text += '\n';
    e.text.append(text_, a.byte, b - a.byte);
    start = stop + 1;
  }
  return e;
}

}  // namespace orv::layout
