#pragma once
// A long text drawn as the part of it that can be seen.
//
// The toolkit lays a canvas text item's whole text out again on every move
// of the item, and on every redraw draws each of its glyphs from the item's
// start up to X's coordinate limit, wherever the strip shows it. Scrolling a
// text of 100 KB that way takes most of a core. A long text is therefore
// measured once, off the canvas, and the strip's text items hold only an
// excerpt: the lines and characters that fall in a rectangle around the
// strip, placed where they stand in the whole text. The scroll loop moves the
// items as before and cuts a new excerpt when the strip leaves the rectangle.
//
// The excerpt draws the same pixels as the whole text because the toolkit
// lays a line out as the sum of each character's advance (no kerning, no
// shaping across characters) and starts every line at the text's left edge.
// For the same reason the whole text's box follows from the advances and the
// line count (text_item_box), without the toolkit laying it out. Tabs are the
// exception (they align to stops counted from the line's start), so a text
// with a tab is always drawn whole.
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

// Whether `text` may be drawn by excerpt: longer than kLongTextBytes and
// shorter than 4 GiB. Its measure tells whether it is.
bool long_enough(std::string_view text);

// Whether `text` is drawn by excerpt: long enough, valid UTF-8, and without a
// tab or a NUL. (What a TextMeasure finds as it goes.)
bool drawn_by_excerpt(std::string_view text);

// A rectangle in the text's own coordinates: (0, 0) is the top left corner
// of its first line. x2 and y2 are not inside.
struct Rect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool contains(const Rect& r) const { return x1 <= r.x1 && y1 <= r.y1 && r.x2 <= x2 && r.y2 <= y2; }
  bool operator==(const Rect&) const = default;
};

// The box (x1, y1, x2, y2) the toolkit gives a canvas text item whose text is
// `width` pixels wide (its widest line) and `height` high (lines times the
// line height), standing at (x, y) with `anchor` ("w", "center", "nw", …).
// The toolkit rounds the place to whole pixels, takes half the width and
// height rounded down, and widens the box on the left and right by `margin`:
// half the insertion cursor's width, or the selection border when that is
// wider.
Rect text_item_box(const std::string& anchor, double x, double y, int width, int height, int margin);

struct Excerpt {
  std::string text;    // lines first_line.. joined by "\n", each cut to the covered characters
  int x = 0;           // the excerpt's left edge in the text: the width of what was cut on the left
  int first_line = 0;  // its top edge stands at first_line times the line height
  bool operator==(const Excerpt&) const = default;
};

// The measure of a text: its lines, the width of its widest line, and where
// its characters stand. It keeps a view of the text, which must stay as it is
// for as long as the measure is used. Memory: a few bytes per 64 lines and per
// 256 characters of a line, so the measure of 50 MB stays below 2 MB.
class TextMeasure {
 public:
  // `advance` gives the width in pixels of one character, its UTF-8 bytes;
  // it is asked once per distinct character. Each slice of the text is
  // checked before it is measured: invalid UTF-8, a tab or a NUL ends the
  // measure, which is then not `measurable` (the text is drawn whole).
  using Advance = std::function<int(std::string_view)>;
  // Measures the whole text at once.
  TextMeasure(std::string_view text, int line_height, Advance advance);
  // Measures nothing yet: step() does, so that a text of many megabytes is
  // measured in slices between the strip's ticks.
  struct InSteps {};
  TextMeasure(InSteps, std::string_view text, int line_height, Advance advance);

  // Measures about `bytes` more of the text; true once all of it is measured
  // or the measure has failed.
  bool step(size_t bytes);
  bool done() const { return finished_; }
  bool measurable() const { return !failed_; }

  // The text measured, and (once done) its measures.
  std::string_view text() const { return text_; }
  int line_height() const { return line_height_; }
  size_t line_count() const { return line_count_; }
  int width() const { return width_; }

  // Every line that meets `cover`, from its first character that meets it to
  // its last. Characters are cut on the left only when one line is covered:
  // the lines of one item start at one x, and two lines rarely have a
  // character boundary at the same pixel. Only once done.
  Excerpt excerpt(const Rect& cover) const;

 private:
  // Every kLineStride-th line's start is kept; the lines between are found
  // from it. Every kStride-th character of a line is marked with its place;
  // the rest are measured from the mark before them when an excerpt is cut.
  static constexpr uint32_t kLineStride = 64;
  static constexpr int kStride = 256;
  struct Mark {
    uint32_t byte = 0;  // where the character starts in the text
    int x = 0;          // and on its line
  };
  // The first byte of `line`, and the byte after its last character.
  uint32_t line_start(size_t line) const;
  uint32_t line_end(uint32_t start) const;
  // The first character of the line [start, end) whose right edge is past
  // `x` (`ending`), or whose left edge is at or past it: where it starts. The
  // line's end when there is none.
  Mark find(uint32_t start, uint32_t end, double x, bool ending) const;
  // The width of the character at `byte`; `next` gets the byte after it.
  int advance_at(uint32_t byte, uint32_t& next);
  int known_advance_at(uint32_t byte, uint32_t& next) const;

  std::string_view text_;
  int line_height_;
  Advance advance_;
  std::vector<int> bmp_;                      // by code point below U+10000; -1: not asked yet
  std::unordered_map<uint32_t, int> astral_;  // the others
  std::vector<uint32_t> line_starts_;         // of lines 0, kLineStride, 2 kLineStride, …
  std::vector<Mark> marks_;                   // in the order of the text
  size_t line_count_ = 1;
  int width_ = 0;
  // Where step() goes on: the byte, and the line so far.
  size_t pos_ = 0;
  int x_ = 0;
  int until_mark_ = kStride;
  bool finished_ = false;  // the last line's width counted too
  bool failed_ = false;
};

}  // namespace orv::layout
