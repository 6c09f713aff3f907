/*
 * Checks the UTF-8 helpers on literal byte strings: trimming, dropping bad bytes, reporting the
 * first bad byte, and encoding a code point and reading it back. The tests share no fixture or
 * state, and the expected bytes are spelled out by hand except in the round trip.
 */
#include "util/utf8.hpp"

#include <gtest/gtest.h>

namespace orv::utf8 {
namespace {

TEST(Utf8, TrimRemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"  text \n", "text"},
           {"\xc2\xa0\xe3\x80\x80text\xe2\x80\xa8", "text"},  // NBSP, ideographic space, line separator
           {"a\n\nb", "a\n\nb"},
           {"\xef\xbb\xbftext", "\xef\xbb\xbftext"},  // a byte-order mark is not white space
           {" \t\r\n\v\f", ""},
           {"", ""},
       }) {
    EXPECT_EQ(trim(c.in), c.out);
  }
}

TEST(Utf8, DropInvalidKeepsEveryValidSequence) {
  EXPECT_EQ(drop_invalid("ACTI\xffVATE"), "ACTIVATE");
  // 0xc3 wants a continuation byte and '(' is not one, so the lead byte goes alone and '('
  // survives.
  EXPECT_EQ(drop_invalid("\xc3(x"), "(x");          // truncated sequence
  EXPECT_EQ(drop_invalid("\xc0\xafok"), "ok");      // overlong
  EXPECT_EQ(drop_invalid("\xed\xa0\x80ok"), "ok");  // surrogate
  EXPECT_EQ(drop_invalid("caf\xc3\xa9 \xf0\x9f\x98\x80"), "caf\xc3\xa9 \xf0\x9f\x98\x80");
}

TEST(Utf8, ValidateNamesTheFirstBadByte) {
  EXPECT_FALSE(validate("caf\xc3\xa9"));
  auto bad = validate("ab\xe9z");
  // The checks below dereference the result, so an empty one has to end the test here.
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->offset, 2u);
  EXPECT_NE(bad->reason.find("0xe9"), std::string::npos);
}

TEST(Utf8, AppendWritesWhatDecodeAtReadsBack) {
  // The values sit on both sides of each change in encoded length: 0x7f takes one byte and 0x80
  // two, 0x7ff two and 0x800 three, 0xffff three and 0x10000 four.
  for (char32_t cp :
       {U'\0', U'A', U'\x7f', U'\x80', U'\x7ff', U'\x800', U'\xfffd', U'\xffff', U'\x10000', U'\x10ffff'}) {
    std::string s;
    append(s, cp);
    char32_t back = 0;
    ASSERT_EQ(decode_at(s, 0, back), s.size()) << std::hex << static_cast<uint32_t>(cp);
    EXPECT_EQ(back, cp);
  }
  // What UTF-8 cannot hold becomes the replacement character.
  for (char32_t cp : {char32_t{0xd800}, char32_t{0xdfff}, char32_t{0x110000}}) {
    std::string s;
    append(s, cp);
    EXPECT_EQ(s, "\xef\xbf\xbd");
  }
  char32_t cp = 0;
  EXPECT_EQ(decode_at("\xe2\x82", 0, cp), 0u);  // truncated
}

}  // namespace
}  // namespace orv::utf8
