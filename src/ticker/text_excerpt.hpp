#pragma once
// A long text drawn as the part of it that can be seen.
//
// The toolkit lays a canvas text item's whole text out again on every move
// of the item, and on every redraw draws each of its glyphs from the item's
// start up to X's coordinate limit, wherever the strip shows it. Scrolling a
// text of 100 KB that way takes most of a core. A long text is therefore
// measured once, and the strip's text items hold only an excerpt: the lines
// and characters that fall in a rectangle around the strip, placed where
// they stand in the whole text. The scroll loop moves the items as before
// and cuts a new excerpt when the strip leaves the rectangle.
//
// The excerpt draws the same pixels as the whole text because the toolkit
// lays a line out as the sum of each character's advance (no kerning, no
// shaping across characters) and starts every line at the text's left edge.
// Tabs are the exception (they align to stops counted from the line's
// start), so a text with a tab is always drawn whole.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orv::layout {

// Texts up to this many bytes are drawn whole: their layout costs less than
// the excerpt's bookkeeping.
inline constexpr size_t kLongTextBytes = 2048;

// Whether `text` is drawn by excerpt: longer than kLongTextBytes, valid
// UTF-8, and without a tab or a NUL.
bool drawn_by_excerpt(std::string_view text);

// A rectangle in the text's own coordinates: (0, 0) is the top left corner
// of its first line. x2 and y2 are not inside.
struct Rect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool contains(const Rect& r) const { return x1 <= r.x1 && y1 <= r.y1 && r.x2 <= x2 && r.y2 <= y2; }
};

struct Excerpt {
  std::string text;    // lines first_line.. joined by "\n", each cut to the covered characters
  int x = 0;           // the excerpt's left edge in the text: the width of what was cut on the left
  int first_line = 0;  // its top edge stands at first_line times the line height
  bool operator==(const Excerpt&) const = default;
};

class TextMeasure {
 public:
  // `advance` gives the width in pixels of one character, its UTF-8 bytes.
  // The text must be valid UTF-8 (drawn_by_excerpt).
  TextMeasure(std::string_view text, int line_height, const std::function<int(std::string_view)>& advance);

  int line_height() const { return line_height_; }
  size_t line_count() const { return lines_.size(); }

  // Every line that meets `cover`, from its first character that meets it to
  // its last. Characters are cut on the left only when one line is covered:
  // the lines of one item start at one x, and two lines rarely have a
  // character boundary at the same pixel.
  Excerpt excerpt(const Rect& cover) const;

 private:
  // Every kStride-th character of a line is marked with its place; the rest
  // are measured from the mark before them when an excerpt is cut, so that
  // the measure of a text of many megabytes stays a fraction of its size.
  static constexpr int kStride = 32;
  struct Mark {
    uint32_t byte = 0;  // where the character starts in the text
    int x = 0;          // and on its line
  };
  struct Line {
    uint32_t first_mark = 0;  // its marks are first_mark.. up to the next line's
    uint32_t end = 0;         // the byte after its last character
  };
  // The first character of `line` whose right edge is past `x` (`ending`),
  // or whose left edge is at or past it: where it starts. The line's end
  // when there is none.
  Mark find(size_t line, double x, bool ending) const;
  // The width of the character at `byte`; `next` gets the byte after it.
  int advance_at(uint32_t byte, uint32_t& next) const;

  std::string text_;
  int line_height_;
  std::unordered_map<uint32_t, int> advances_;  // by the character's bytes, packed
  std::vector<Line> lines_;
  std::vector<Mark> marks_;
};

}  // namespace orv::layout
