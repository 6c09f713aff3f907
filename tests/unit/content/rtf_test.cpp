/*
 * Feeds RTF texts to parse_rtf() and compares the lines of plain text and the style that come out.
 * One table of cases serves two tests, one that passes the text whole and one that hands it to an
 * RtfReader in pieces, so that both ways must agree. Further tests cover extreme nesting,
 * arbitrary bytes, large texts and the limits on what is kept. The last part goes through
 * parse_rtf_file(), which adds checks on the file and reports an outcome instead of an empty
 * result.
 */
#include "content/rtf.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "support/app_dir.hpp"
#include "support/process.hpp"
#include "util/utf8.hpp"

namespace orv::content {
namespace {

using namespace std::string_literals;

struct RtfCase {
  const char* name;
  std::string rtf;
  std::vector<std::string> lines;  // empty: no result
  // The style expected at the end of the document, not whether some of the text is bold or italic:
  // a word that is bold in between leaves this false.
  bool bold = false;
  bool italic = false;
};

// Lets googletest print a failing case by its name; otherwise it would print the bytes of the
// struct.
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
    {"WordsLongerThanAnyKnownAreUnknown",
     "{\\rtf1 a\\parxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx b\\bxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx1 c}",
     {"abc"}},
    {"MinusWithoutDigitsIsText", "{\\rtf1 a\\li- b\\fi-x}", {"a- b-x"}},
};

// Holds no state. Both tests written for this fixture run over the whole table, so a new case is
// also tried in pieces.
class ParseRtf : public testing::TestWithParam<RtfCase> {};

TEST_P(ParseRtf, Reads) {
  const RtfCase& c = GetParam();
  auto got = parse_rtf(c.rtf);
  // A document without text gives no result at all, not a result with an empty list, so there is
  // nothing more to compare.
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
  const size_t depth = 2'000'000;
  // The closing braces end every group before the last word, so the bold set at the innermost
  // level must be gone by then, while the text on both sides still forms one line.
  std::string deep = std::string(depth, '{') + "\\b deep" + std::string(depth, '}') + " after";
  auto got = parse_rtf(deep);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->lines, std::vector<std::string>{"deep after"});
  EXPECT_FALSE(got->bold);  // switched on deep inside, gone with its group

  // Every level a different style: the saved styles cannot be shared.
  std::string toggling;
  // Even levels switch bold on and odd ones off. The last level is 199,999, an odd number, so the
  // x is not bold. That is why the unclosed text further down expects false.
  for (size_t i = 0; i < 200'000; ++i) toggling += i % 2 ? "{\\b0 " : "{\\b ";
  toggling += "x";
  got = parse_rtf(toggling + std::string(200'000, '}'));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->lines, std::vector<std::string>{"x"});
  EXPECT_TRUE(got->bold);           // the document's own level: its first group
  got = parse_rtf("{" + toggling);  // never closed: the innermost style holds
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->bold);
  // No text follows this switch, yet it counts: the style is the one in force where the input
  // ends.
  got = parse_rtf("{" + toggling + "\\b");
  EXPECT_TRUE(got->bold);
}

TEST(ParseRtfHostile, EveryByteValueGivesCleanLines) {
  std::string bytes;
  // 37 has no factor in common with 256, so one round runs through all 256 byte values, and the
  // round number shifts where it starts. Fifty rounds make 12,800 bytes.
  for (int round = 0; round < 50; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b * 37 + round * 11) & 0xff);
  auto got = parse_rtf(bytes);
  ASSERT_TRUE(got);
  for (const auto& line : got->lines) {
    EXPECT_FALSE(utf8::validate(line));
    EXPECT_FALSE(line.empty());
    // Trimming must change nothing, so a line neither begins nor ends with white space; the next
    // check rules out two spaces in a row inside it.
    EXPECT_EQ(utf8::trim(line), line);
    EXPECT_EQ(line.find("  "), std::string::npos);
    // Read as unsigned, because the bytes of characters outside ASCII would be negative in a
    // signed char and fail the comparison.
    for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << int(c);
  }
}

TEST(ParseRtfHostile, TenMegabytesOfText) {
  std::string rtf = "{\\rtf1\\ansi ";
  const std::string paragraph = "The quick brown fox jumps over the lazy dog. \\b bold\\b0  and \\u233? \\par\r\n";
  size_t paragraphs = 0;
  // Counts the paragraphs while the text grows to 10 MB, so the expected number of lines follows
  // from the loop and need not be kept in step with the sample sentence.
  while (rtf.size() < (size_t{10} << 20)) {
    rtf += paragraph;
    ++paragraphs;
  }
  rtf += "}";
  auto got = parse_rtf(rtf);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->lines.size(), paragraphs);
  // One of the two spaces after \b0 ends the control word and the other is text. The space before
  // \par is dropped because it ends the line.
  EXPECT_EQ(got->lines.back(), "The quick brown fox jumps over the lazy dog. bold and \xc3\xa9");
}

// The reader takes its bytes in pieces that may end anywhere: in a UTF-8
// sequence, a control word, its parameter, a hex escape, binary data.
TEST_P(ParseRtf, ReadsTheSameInPiecesOfAnySize) {
  const RtfCase& c = GetParam();
  const auto whole = parse_rtf(c.rtf);
  for (size_t piece : {1, 2, 3, 5, 64}) {
    // A reader serves one document, so each piece size gets a new one.
    RtfReader reader;
    // The last piece may be shorter, since substr() stops at the end. For the empty case nothing
    // is fed, and finish() alone must give the same empty result.
    for (size_t i = 0; i < c.rtf.size(); i += piece) reader.feed(std::string_view(c.rtf).substr(i, piece));
    EXPECT_EQ(reader.finish(), whole) << "pieces of " << piece;
  }
}

// What is kept is what can show; the rest is read for its count and style.
TEST(ParseRtfLimits, KeepsTheFirstLinesCutAndCountsTheRest) {
  std::string rtf = "{\\rtf1 ";
  // Makes 100,000 paragraphs; the one added below brings the count to 100,001, although only three
  // lines are kept.
  for (int i = 0; i < 100'000; ++i) rtf += "line " + std::to_string(i) + "\\par ";
  rtf += "\\i last \xc3\xa9t\xc3\xa9 \\par}";
  auto got = parse_rtf(rtf, {3, 6});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->lines, (std::vector<std::string>{"line 0", "line 1", "line 2"}));
  EXPECT_EQ(got->line_count, 100'001u);
  EXPECT_TRUE(got->italic);  // set after the last kept line

  // A line is cut at its character count (not bytes), with "…".
  got = parse_rtf("{\\rtf1 \xc3\xa9t\xc3\xa9 d'\xc3\xa9t\xc3\xa9\\par short}", {10, 5});
  ASSERT_TRUE(got);
  // Five characters of the first line are é, t, é, a space and d, which take seven bytes. The
  // second line has exactly five and is not cut.
  EXPECT_EQ(got->lines, (std::vector<std::string>{"\xc3\xa9t\xc3\xa9 d\xe2\x80\xa6", "short"}));
  EXPECT_EQ(got->line_count, 2u);

  // One paragraph of 20 MB keeps as much of it as asked.
  std::string paragraph = "{\\rtf1 " + std::string(size_t{20} << 20, 'x') + "}";
  got = parse_rtf(paragraph, {10, 1000});
  ASSERT_TRUE(got);
  // The mark comes on top of the limit: 1000 characters are kept and the ellipsis is one more.
  EXPECT_EQ(got->lines, std::vector<std::string>{std::string(1000, 'x') + "\xe2\x80\xa6"});
}

struct FileCase {
  const char* name;
  // Called inside the test, because the temporary folder exists only while the test runs. It
  // prepares the file there and returns the path to read.
  std::function<std::filesystem::path(const test::TempDir&)> make;
  RtfFileRead::Outcome outcome;
  const char* error;  // a part of it
};
std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.name; }

// Uses one fixed name, so a second call in the same folder would replace the first file.
std::filesystem::path file(const test::TempDir& dir, const std::string& bytes) {
  test::write_file(dir / "report.rtf", bytes);
  return dir / "report.rtf";
}

// The file reader is stricter than parse_rtf(): plain text is accepted there, but a file must
// begin with the RTF signature, and one that ends within it is refused too.
const FileCase kFiles[] = {
    {"AnRtfDocument", [](const auto& d) { return file(d, "{\\rtf1 \\i News\\par Today\\par}"); },
     RtfFileRead::Outcome::Text, ""},
    {"AnRtfDocumentWithoutText", [](const auto& d) { return file(d, "{\\rtf1{\\fonttbl x}}"); },
     RtfFileRead::Outcome::NoText, ""},
    {"Missing", [](const auto& d) { return d / "missing.rtf"; }, RtfFileRead::Outcome::Unreadable,
     "No such file or directory"},
    {"NotAnRtfDocument", [](const auto& d) { return file(d, "root:x:0:0:root:/root:/bin/sh\n"); },
     RtfFileRead::Outcome::Refused, "not an RTF document"},
    {"Empty", [](const auto& d) { return file(d, ""); }, RtfFileRead::Outcome::Refused, "not an RTF document"},
    {"ShorterThanTheSignature", [](const auto& d) { return file(d, "{\\rt"); }, RtfFileRead::Outcome::Refused,
     "not an RTF document"},
    {"TooLarge",
     [](const auto& d) {
       // Sparse: its size is all there is to it.
       auto p = file(d, "{\\rtf1 x");
       // One byte over the limit. The start is valid RTF, so only the size can be the reason for
       // the refusal.
       std::filesystem::resize_file(p, kMaxRtfFileBytes + 1);
       return p;
     },
     RtfFileRead::Outcome::Refused, "file too large"},
    {"JustSmallEnough",
     [](const auto& d) {
       auto p = file(d, "{\\rtf1 x}");
       // Exactly at the limit, which is still allowed. The bytes added by the resize read as
       // zeros, which are dropped as control characters, so the x remains the only text.
       std::filesystem::resize_file(p, kMaxRtfFileBytes);
       return p;
     },
     RtfFileRead::Outcome::Text, ""},
    {"AFolder", [](const auto& d) { return d.path(); }, RtfFileRead::Outcome::Refused, "Is a directory"},
};

class ParseRtfFile : public testing::TestWithParam<FileCase> {};

TEST_P(ParseRtfFile, ReadsRtfDocumentsAndRefusesTheRest) {
  const FileCase& c = GetParam();
  test::TempDir dir;
  const auto path = c.make(dir);
  // Captured around the call alone, to show that the reader prints nothing and leaves the message
  // to its caller.
  testing::internal::CaptureStdout();
  RtfFileRead got = parse_rtf_file(path, {10, 100});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the caller says it
  EXPECT_EQ(got.outcome, c.outcome) << got.error;
  EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
  // The text is there exactly when the outcome is Text; callers can rely on the one to tell the
  // other.
  EXPECT_EQ(got.text.has_value(), c.outcome == RtfFileRead::Outcome::Text);
  // Named once, where it names the file at all.
  const std::string name = path.string();
  // Looks for the name again from just after its first occurrence. Messages that do not name the
  // file are left alone.
  if (size_t at = got.error.find(name); at != std::string::npos) {
    EXPECT_EQ(got.error.find(name, at + 1), std::string::npos) << got.error;
  }
  if (std::string(c.name) == "AnRtfDocument") {
    EXPECT_EQ(got.text->lines, (std::vector<std::string>{"News", "Today"}));
    // The \i is never switched off, so the style at the end of the document is italic and not
    // bold.
    EXPECT_EQ(font_style_of(*got.text), "italic");
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ParseRtfFile, testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseRtfFileCancelled, StopsAtTheNextPiece) {
  test::TempDir dir;
  auto path = file(dir, "{\\rtf1 x\\par}");
  std::atomic<bool> cancel{true};
  // The flag is set before the call, so even a good file of a few bytes must not be returned as
  // text; a cancelled read has the same outcome as one that failed.
  EXPECT_EQ(parse_rtf_file(path, {}, &cancel).outcome, RtfFileRead::Outcome::Unreadable);
}

}  // namespace
}  // namespace orv::content
