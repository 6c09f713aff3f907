/*
 * Checks how a long text is cut to the part that meets a given rectangle, and which texts are
 * drawn that way. TextMeasure is given the text, a line height and a function for character
 * widths; its excerpt returns the piece to draw with the x where it starts and the index of its
 * first line. Fixed widths of 10 and 20 pixels make each expected position easy to work out by
 * hand. drawn_by_excerpt makes the choice from the text alone.
 */
#include "ticker/text_excerpt.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orv::layout {
namespace {

// Every character 10 pixels wide but the two-byte ones, 20; lines 10 high.
int advance(std::string_view ch) { return ch.size() == 1 ? 10 : 20; }

struct ExcerptCase {
  const char* name;
  std::string text;
  // Left, top, right, bottom in pixels. A character that starts exactly on the right edge is
  // outside, as "e" is in the "edge" row.
  Rect cover;
  // The text, its x in pixels, then a line index and not a y: the second line is 1, although it
  // begins at pixel 10.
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
                         }),
                         [](const auto& info) {
                           // GoogleTest does not accept spaces in test names, so they become
                           // underscores; the names must stay unique after that.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

struct LongCase {
  const char* name;
  std::string text;
  bool by_excerpt;
};

class LongText : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongText, IsDrawnByExcerpt) { EXPECT_EQ(drawn_by_excerpt(GetParam().text), GetParam().by_excerpt); }

// One byte over the limit, the shortest text that counts as long.
const std::string kLong(kLongTextBytes + 1, 'x');

// A text of exactly kLongTextBytes is still short. Length alone is not enough: a tab, a NUL or a
// cut-off UTF-8 sequence rules the excerpt out, while line breaks are fine. The NUL is added as a
// counted string because appending the literal "\0" would add nothing.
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
