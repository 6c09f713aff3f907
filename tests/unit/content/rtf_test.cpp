/*
 * Checks that parse_rtf reduces an RTF document, or any other bytes, to clean text lines plus one
 * bold and one italic flag for the style in force at the end. A table of small documents covers
 * the rules one by one, with an empty result where no text is left. The hostile tests add extreme
 * nesting, arbitrary bytes and sheer size. The last test goes through parse_rtf_file, which
 * reports an unreadable file on the console and returns nothing instead of throwing.
 */
#include "content/rtf.hpp"

#include <gtest/gtest.h>

#include "support/app_dir.hpp"
#include "support/process.hpp"
#include "util/utf8.hpp"

namespace orv::content {
namespace {

using namespace std::string_literals;

struct RtfCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string rtf;
  std::vector<std::string> lines;  // empty: no result
  // The style at the end of the document, not whether some text was bold: one plain line followed
  // by a bold one gives true.
  bool bold = false;
  bool italic = false;
};

// Lets googletest print a case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const RtfCase& c) { return os << c.name; }

// A document as WordPad writes it: tables, generator and view words first.
const std::string kWordPad =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
    "{\\f1\\fswiss\\fprq2\\fcharset0 Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 First line\\par\r\n"
    "\\b Second\\b0  line \\cf1 in red\\cf0\\par\r\n"
    "}\r\n";

const RtfCase kCases[] = {
    {"ParagraphsEndLines", "{\\rtf1\\ansi Hello\\par World\\par}", {"Hello", "World"}},
    {"WordPadDocument", kWordPad, {"First line", "Second line in red"}},
    {"BackslashBeforeALineEndIsAParagraphMark", "{\\rtf1 one\\\r\ntwo\\\nthree}", {"one", "two", "three"}},
    {"OtherBreaksEndLinesToo", "{\\rtf1 a\\line b\\page c\\sect d\\cell e\\row f}", {"a", "b", "c", "d e", "f"}},
    {"ControlWordsAndBracesDropped", "{\\rtf1 x\\pard\\plain y{\\f1\\fs40 z}\\par}", {"xyz"}},
    {"DelimiterSpaceBelongsToTheWord", "{\\rtf1 \\fs24 a\\fs20  b\\par}", {"a b"}},
    {"NegativeParameters", "{\\rtf1 \\li-360 \\fi-1 text\\par}", {"text"}},
    {"EscapedBackslashAndBracesKept", "{\\rtf1 a\\\\b \\{c\\}\\par}", {"a\\b {c}"}},
    {"SpecialCharacterWords",
     "{\\rtf1 a\\tab b\\emdash c\\endash d\\bullet e\\lquote f\\rquote \\ldblquote g\\rdblquote}",
     {"a b\xe2\x80\x94"
      "c\xe2\x80\x93"
      "d\xe2\x80\xa2"
      "e\xe2\x80\x98"
      "f\xe2\x80\x99\xe2\x80\x9cg\xe2\x80\x9d"}},
    {"ControlSymbols", "{\\rtf1 non\\~breaking hy\\_phen op\\-tional\\|\\:}", {"non breaking hy-phen optional"}},
    {"HexEscapesAreWindows1252",
     "{\\rtf1 caf\\'e9 \\'80 \\'93q\\'94 \\'81gap \\'zzbad \\'4}",
     {"caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d gap zzbad"}},
    {"UnicodeEscapeSkipsItsFallback", "{\\rtf1 \\u233?t\\u233\\'e9\\u-3913 ?\\par}", {"\xc3\xa9t\xc3\xa9\xef\x82\xb7"}},
    {"UcSetsTheFallbackLengthForItsGroup",
     "{\\rtf1 {\\uc2\\u8364 EUR}{\\uc0\\u8364 x}\\u8364?}",
     {"\xe2\x82\xacR\xe2\x82\xacx\xe2\x82\xac"}},
    {"BareUIsNoEscape", "{\\rtf1 a\\u b}", {"ab"}},
    {"FallbackEndsAtABrace",
     "{\\rtf1 \\uc5\\u233 a{b}c}",
     {"\xc3\xa9"
      "bc"}},
    {"SurrogatePairIsOneCharacter", "{\\rtf1 \\u-10179?\\u-8704?}", {"\xf0\x9f\x98\x80"}},
    {"LoneSurrogatesAndOutOfRangeUnits",
     "{\\rtf1 a\\u55357?b\\u56832?c\\u99999?d\\u-40000?e\\u0?f}",
     {"a\xef\xbf\xbd"
      "b\xef\xbf\xbd"
      "c\xef\xbf\xbd"
      "d\xef\xbf\xbd"
      "ef"}},
    {"IgnorableDestinationsSkipped",
     "{\\rtf1{\\*\\foo secret{\\nested more}}{\\*\\bkmkstart mark}shown\\par}",
     {"shown"}},
    {"TablesInfoAndPicturesSkipped",
     "{\\rtf1{\\fonttbl{\\f0\\froman Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;}"
     "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Secret title}{\\author Someone}}"
     "{\\pict\\pngblip\\picw10 89504e470d0a1a0a}"
     "{\\header Page header\\par}{\\footnote A note}Body\\par}",
     {"Body"}},
    {"FieldShowsItsResult",
     "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"https://example.org\"}{\\fldrslt the site}}.\\par}",
     {"see the site."}},
    {"WhiteSpaceCollapsedTabsAndLineEndsDropped", "{\\rtf1   a \\tab  b\tc\r\nd  \xc2\xa0 e\\par}", {"a bcd e"}},
    {"LineEndsInTheFileAreNotText", "Hello\r\nworld", {"Helloworld"}},
    {"EmptyLinesDropped", "{\\rtf1 \\par\\par  \\par x\\par \\tab\\par}", {"x"}},
    {"ControlCharactersDropped",
     "{\\rtf1 a\x01\x7f"
     "b\\u7?c\0d}"s,
     {"abcd"}},

    {"BoldAtTheEnd", "{\\rtf1 plain\\par \\b last\\par}", {"plain", "last"}, true},
    {"BoldItalicAtTheEnd", "{\\rtf1 \\i\\b1 x}", {"x"}, true, true},
    {"SwitchedOffAgain", "{\\rtf1 \\b\\i x\\b0\\i0 y}", {"xy"}},
    {"PlainSwitchesBothOff", "{\\rtf1 \\b\\i x\\plain y}", {"xy"}},
    {"NestedGroupScopesItsStyle", "{\\rtf1 {\\b bold} then {\\i\\b it}}", {"bold then it"}},
    {"StyleAfterTheDocumentGroupCounts", "{\\rtf1 \\b x}\\b0", {"x"}},
    {"StyleInSkippedGroupsIgnored", "{\\rtf1 x{\\*\\foo\\b}{\\fonttbl\\i}}", {"x"}},

    {"EmptyFile", "", {}},
    {"NoText", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\par\\par}", {}},
    {"OnlySpaces", "{\\rtf1  \\tab \\~ }", {}},
    {"BadUtf8Dropped",
     "{\\rtf1 caf\xc3\xa9 \xff\xfe"
     "bad\xc3(x\\\xffpar}",
     {"caf\xc3\xa9 bad(x"}},
    {"EscapeBeforeABadByte", "{\\rtf1 a\\\xff{b}", {"a{b"}},
    {"UnbalancedClosingBraces", "}}}{\\rtf1 a\\par}}}}b", {"a", "b"}},
    {"UnclosedGroups", "{\\rtf1 {{{ open\\par {\\b more", {"open", "more"}, true},
    {"StrayBackslashAtTheEnd", "{\\rtf1 a}\\", {"a"}},
    {"BinaryDataSkipped",
     "{\\rtf1 before {\\pict\\bin6 {}\\}\xff\x00}after x\\bin3 \x00{\\y\\par}"s,
     {"before after xy"}},
    {"BinaryLengthPastTheEnd", "{\\rtf1 a\\bin99999999999 bcd}", {"a"}},
    {"HugeParameters",
     "{\\rtf1 \\fs999999999999999999999 a\\u99999999999999999999999?b\\par}",
     {"a\xef\xbf\xbd"
      "b"}},
    {"PlainTextIsText", "Just a line of text", {"Just a line of text"}},
};

class ParseRtf : public testing::TestWithParam<RtfCase> {};

TEST_P(ParseRtf, Reads) {
  const RtfCase& c = GetParam();
  auto got = parse_rtf(c.rtf);
  // No lines means that parse_rtf has to return an empty optional, not a document without lines.
  // The early return keeps the checks below from dereferencing it.
  if (c.lines.empty()) {
    EXPECT_FALSE(got) << (got ? got->lines.front() : "");
    return;
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(got->lines, c.lines);
  EXPECT_EQ(got->bold, c.bold);
  EXPECT_EQ(got->italic, c.italic);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseRtf, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Input no document holds: whatever comes out is clean text.
TEST(ParseRtfHostile, DeepNestingNeedsNoStack) {
  // One stack frame for each open brace would not survive this depth, so groups have to be tracked
  // without recursion.
  const size_t depth = 2'000'000;
  std::string deep = std::string(depth, '{') + "\\b deep" + std::string(depth, '}') + " after";
  auto got = parse_rtf(deep);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->lines, std::vector<std::string>{"deep after"});
  EXPECT_FALSE(got->bold);  // switched on deep inside, gone with its group

  // Every level a different style: the saved styles cannot be shared.
  std::string toggling;
  // Even levels switch bold on and odd ones off. The last index, 199999, is odd, so the innermost
  // group is not bold while the outermost is.
  for (size_t i = 0; i < 200'000; ++i) toggling += i % 2 ? "{\\b0 " : "{\\b ";
  toggling += "x";
  // Closes all the groups that were opened, which leads back to the style of the first.
  got = parse_rtf(toggling + std::string(200'000, '}'));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->lines, std::vector<std::string>{"x"});
  EXPECT_TRUE(got->bold);           // the document's own level: its first group
  got = parse_rtf("{" + toggling);  // never closed: the innermost style holds
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->bold);
  // A last \b in the innermost open group turns the result round again.
  got = parse_rtf("{" + toggling + "\\b");
  EXPECT_TRUE(got->bold);
}

TEST(ParseRtfHostile, EveryByteValueGivesCleanLines) {
  std::string bytes;
  // As 37 is odd, b * 37 runs through all 256 byte values once per round; round * 11 shifts where
  // each round starts.
  for (int round = 0; round < 50; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b * 37 + round * 11) & 0xff);
  auto got = parse_rtf(bytes);
  // Some text must come out, otherwise the loop below would check nothing.
  ASSERT_TRUE(got);
  for (const auto& line : got->lines) {
    EXPECT_FALSE(utf8::validate(line));
    EXPECT_FALSE(line.empty());
    // Trimming changes nothing when a line has no white space at its ends.
    EXPECT_EQ(utf8::trim(line), line);
    EXPECT_EQ(line.find("  "), std::string::npos);
    // Bytes from 0x80 up are parts of longer UTF-8 characters and may stay; control characters and
    // DEL may not.
    for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << int(c);
  }
}

TEST(ParseRtfHostile, TenMegabytesOfText) {
  std::string rtf = "{\\rtf1\\ansi ";
  const std::string paragraph = "The quick brown fox jumps over the lazy dog. \\b bold\\b0  and \\u233? \\par\r\n";
  size_t paragraphs = 0;
  // Stops with the first paragraph that reaches 10 * 2^20 = 10485760 bytes, hence the separate
  // count for the check below.
  while (rtf.size() < (size_t{10} << 20)) {
    rtf += paragraph;
    ++paragraphs;
  }
  rtf += "}";
  auto got = parse_rtf(rtf);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->lines.size(), paragraphs);
  EXPECT_EQ(got->lines.back(), "The quick brown fox jumps over the lazy dog. bold and \xc3\xa9");
}

TEST(ParseRtfFile, ReadsTheFileAndReportsWhatCannotBeRead) {
  test::TempDir dir;
  // \i is not switched off by \par, so it still holds at the end and the whole report counts as
  // italic.
  test::write_file(dir / "report.rtf", "{\\rtf1 \\i News\\par Today\\par}");
  auto got = parse_rtf_file(dir / "report.rtf");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->lines, (std::vector<std::string>{"News", "Today"}));
  EXPECT_EQ(font_style_of(*got), "italic");

  // Both streams are captured because the message and the stack trace go to different ones.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(parse_rtf_file(dir / "missing.rtf"));
  EXPECT_FALSE(parse_rtf_file(dir.path()));  // a directory
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind("Error parsing RTF: ", 0), 0u) << out;
  EXPECT_NE(out.find("missing.rtf"), std::string::npos) << out;
  // Two failed calls, two lines: a message must not contain a line break of its own.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_NE(err.find("Stack trace"), std::string::npos);
}

}  // namespace
}  // namespace orv::content
