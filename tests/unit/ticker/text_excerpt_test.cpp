/*
 * Checks how a text is measured and how the part that meets a rectangle is cut out of it, so that
 * a long text need not be drawn whole. A fake advance function gives characters round widths, so
 * the expected positions can be worked out by hand without a font. The table cases measure a text
 * at once and ask for one excerpt; the slice tests measure the same text in steps and compare it
 * with the one-pass result. The last table checks which texts are drawn by excerpt.
 */
#include "ticker/text_excerpt.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orv::layout {
namespace {

// Every character 10 pixels wide but the two-byte ones, 20; lines 10 high.
int advance(std::string_view ch) { return ch.size() == 1 ? 10 : 20; }

// "l0\nl1\n…": `n` lines, each its number.
std::string numbered_lines(int n) {
  std::string t;
  // The line break goes before each line but the first. One at the end would add an empty last
  // line, as the "trailing line" case shows.
  for (int i = 0; i < n; ++i) t += (i ? "\nl" : "l") + std::to_string(i);
  return t;
}

// The cover is x1, y1, x2, y2 in pixels. The expected excerpt is its text, the x where that text
// starts, and the index of its first line.
struct ExcerptCase {
  const char* name;
  std::string text;
  Rect cover;
  Excerpt expect;
};

class TextExcerpt : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(TextExcerpt, HoldsWhatMeetsTheCover) {
  const ExcerptCase& c = GetParam();
  EXPECT_EQ(TextMeasure(c.text, 10, advance).excerpt(c.cover), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Table, TextExcerpt,
                         ::testing::ValuesIn(std::vector<ExcerptCase>{
                             {"middle", "abcdef", {25, 0, 35, 10}, {"cd", 20, 0}},
                             // a character that ends where the cover starts is left out
                             {"edge", "abcdef", {30, 0, 40, 10}, {"d", 30, 0}},
                             {"before", "abcdef", {-50, -5, 15, 5}, {"ab", 0, 0}},
                             {"after", "abcdef", {100, 0, 200, 10}, {"", 60, 0}},
                             {"whole", "abcdef", {-1, -1, 61, 11}, {"abcdef", 0, 0}},
                             // past the marks every few characters of a line
                             {"far on a line",
                              std::string(100, 'a') + "\xC3\xA9" + std::string(100, 'b'),
                              {1005, 0, 1015, 10},
                              {"\xC3\xA9", 1000, 0}},
                             {"at a mark", std::string(100, 'a'), {320, 0, 330, 10}, {"a", 320, 0}},
                             {"wide character",
                              "a\xC3\xA9"
                              "b",
                              {15, 0, 25, 10},
                              {"\xC3\xA9", 10, 0}},
                             {"second line", "ab\ncd\nef", {12, 12, 15, 18}, {"d", 10, 1}},
                             // two lines: cut on the right only
                             {"two lines", "ab\ncd\nef", {12, 5, 15, 15}, {"ab\ncd", 0, 0}},
                             {"right cut", "abc\ncde\nefg", {-5, 0, 5, 30}, {"a\nc\ne", 0, 0}},
                             {"empty line", "ab\n\ncd", {0, 10, 30, 20}, {"", 0, 1}},
                             {"trailing line", "ab\n", {0, 12, 30, 40}, {"", 0, 1}},
                             {"above", "ab\ncd", {0, -30, 30, -10}, {"", 0, 0}},
                             {"below", "ab\ncd", {0, 100, 30, 120}, {"", 0, 2}},
                             // lines found past the ones whose start is kept
                             {"far line", numbered_lines(200), {0, 1502, 40, 1508}, {"l150", 0, 150}},
                             // characters found past the marks of long lines, each line's own
                             {"past the marks",
                              std::string(600, 'a') + "\xC3\xA9" + std::string(600, 'b'),
                              {6005, 0, 6015, 10},
                              {"\xC3\xA9", 6000, 0}},
                             {"marks of the second line",
                              std::string(600, 'a') + "\n" + std::string(300, 'b') + "c" + std::string(300, 'b'),
                              {3005, 12, 3010, 18},
                              {"c", 3000, 1}},
                         }),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // GoogleTest allows only letters, digits and underscores in the names
                           // of parameterised tests.
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// A text measured in slices of any size (cut inside a character, a line,
// between marks) measures as when measured at once: the same width, lines
// and excerpts.
class MeasuredInSlices : public ::testing::TestWithParam<size_t> {};

TEST_P(MeasuredInSlices, AsAtOnce) {
  std::string text;
  // 7 and 40 share no factor, so the run of x takes each length from 0 to 39, and slice ends fall
  // at varying places in the lines.
  for (int i = 0; i < 150; ++i)
    text += "caf\xC3\xA9 \xE2\x82\xAC" + std::string(static_cast<size_t>(i * 7 % 40), 'x') + "\xF0\x9F\x8E\x89\n";
  text += std::string(900, 'y') + "\xC3\xA9" + std::string(900, 'z');
  const TextMeasure whole(text, 10, advance);
  TextMeasure sliced(TextMeasure::InSteps{}, text, 10, advance);
  // Starts at 1 because the step that finishes the text returns true and ends the loop uncounted.
  // The text is over 6000 bytes, so even slices of 4096 need a second step.
  int slices = 1;
  while (!sliced.step(GetParam())) ++slices;
  EXPECT_GT(slices, 1);
  ASSERT_TRUE(sliced.done());

  // Lines of 100-490 pixels, one of 18020; a four-byte character counts 20.
  EXPECT_EQ(whole.line_count(), 151u);
  EXPECT_EQ(whole.width(), 18020);
  EXPECT_EQ(sliced.line_count(), whole.line_count());
  EXPECT_EQ(sliced.width(), whole.width());
  for (const Rect& cover : std::vector<Rect>{{0, 0, 50, 10},
                                             {35, 700, 120, 710},
                                             {-20, 695, 300, 1205},
                                             {9005, 1500, 9015, 1510},
                                             {12000, 1400, 13000, 1600}})
    EXPECT_EQ(sliced.excerpt(cover), whole.excerpt(cover)) << cover.x1 << ", " << cover.y1;
}

INSTANTIATE_TEST_SUITE_P(Table, MeasuredInSlices, ::testing::Values(1, 2, 3, 5, 64, 255, 4096));

struct LongCase {
  const char* name;
  std::string text;
  bool by_excerpt;
};

class LongText : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongText, IsDrawnByExcerpt) { EXPECT_EQ(drawn_by_excerpt(GetParam().text), GetParam().by_excerpt); }

const std::string kLong(kLongTextBytes + 1, 'x');

// The limit itself still counts as short; one byte more is long. A tab, a NUL or invalid UTF-8
// rules excerpts out even for a long text, while line breaks do not.
INSTANTIATE_TEST_SUITE_P(Table, LongText,
                         ::testing::ValuesIn(std::vector<LongCase>{
                             {"short", std::string(kLongTextBytes, 'x'), false},
                             {"long", kLong, true},
                             {"lines", kLong + "\n" + kLong, true},
                             {"tab", kLong + "\t", false},
                             {"nul", kLong + std::string(1, '\0'), false},
                             {"invalid", kLong + "\xC3", false},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::layout
