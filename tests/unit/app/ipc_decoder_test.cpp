// The channel's message rule on plain bytes: UTF-8 with undecodable bytes
// dropped, white space stripped, and which results count as an activation.
#include "app/ipc_decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace std::string_literals;

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string text;  // what decode_ipc_message gives
  bool activates;    // is_activation(text)
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeIpcMessage : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeIpcMessage, DecodesStripsAndClassifies) {
  const DecodeCase& c = GetParam();
  // An exact-size heap copy, so a read past the end shows under ASan.
  const std::vector<char> exact(c.bytes.begin(), c.bytes.end());
  const std::string text = decode_ipc_message(std::string_view(exact.data(), exact.size()));
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(is_activation(text), c.activates);
}

const std::string kWord = "ACTIVATE_WINDOW";

INSTANTIATE_TEST_SUITE_P(Messages, DecodeIpcMessage,
                         testing::ValuesIn(std::vector<DecodeCase>{
                             {"Plain", kWord, kWord, true},
                             {"TrailingNewline", kWord + "\n", kWord, true},
                             {"CrLfAndTabs", "\t " + kWord + "\r\n", kWord, true},
                             {"VerticalTabFormFeed", "\v\f" + kWord + "\v\f", kWord, true},
                             {"InformationSeparators", "\x1c\x1d" + kWord + "\x1e\x1f", kWord, true},
                             {"NextLineAndNoBreakSpace", "\u0085\u00a0" + kWord + "\u00a0", kWord, true},
                             {"IdeographicSpace", "\u3000" + kWord + "\u3000", kWord, true},
                             {"UnicodeSpaces", "\u1680\u2000\u200a" + kWord + "\u2028\u2029\u202f\u205f", kWord, true},
                             {"LowerCase", "activate_window", "activate_window", false},
                             {"MixedCase", " Activate_Window\n", "Activate_Window", false},
                             {"Empty", "", "", false},
                             {"WhiteSpaceOnly", " \t\r\n\v\f", "", false},
                             {"UnicodeWhiteSpaceOnly", "\u00a0\u3000\u2028", "", false},
                             {"InnerSpaceKept", " ACTIVATE WINDOW ", "ACTIVATE WINDOW", false},
                             {"PrefixOfWord", "ACTIVATE", "ACTIVATE", false},
                             // Not white space: kept, so the word no longer matches.
                             {"ZeroWidthSpaceKept", "\u200b" + kWord, "\u200b" + kWord, false},
                             {"MongolianVowelSeparatorKept", kWord + "\u180e", kWord + "\u180e", false},
                             {"TrailingNulKept", kWord + "\0"s, kWord + "\0"s, false},
                             {"NulInsideKept", "ACTI\0VATE_WINDOW"s, "ACTI\0VATE_WINDOW"s, false},
                             // Undecodable bytes go, valid neighbours stay.
                             {"InvalidByteInside", "ACTI\xffVATE_WINDOW", kWord, true},
                             {"LoneContinuationInside", "ACTIVATE\x80_WINDOW", kWord, true},
                             {"CutLeadBeforeAscii", "ACTIVATE\xc3_WINDOW", kWord, true},
                             {"CutLeadThenParen", "\xc3(ACTIVATE_WINDOW", "(ACTIVATE_WINDOW", false},
                             {"CutThreeByteBeforeAscii", "ACTIVATE\xe2\x82_WINDOW", kWord, true},
                             {"CutFourByteBeforeAscii", "\xf0\x9f\x98" + kWord, kWord, true},
                             {"TruncatedAtEnd", kWord + "\xe2\x82", kWord, true},
                             {"TruncatedFourByteAtEnd", kWord + "\xf0\x9f\x98", kWord, true},
                             {"OverlongSlash", "\xc0\xaf" + kWord + "\xc1\xbf", kWord, true},
                             {"OverlongThreeByte", "\xe0\x80\xaf" + kWord, kWord, true},
                             {"OverlongFourByte", kWord + "\xf0\x8f\xbf\xbf", kWord, true},
                             {"Surrogates", "\xed\xa0\x80" + kWord + "\xed\xbf\xbf", kWord, true},
                             {"AboveMaxCodePoint", "\xf4\x90\x80\x80" + kWord + "\xf5\x80\x80\x80", kWord, true},
                             // A lead byte cut short must not swallow the lead byte that follows it.
                             {"CutLeadBeforeValidSequence", "\xe2\xc3\xa9", "\xc3\xa9", false},
                             {"CutLeadBeforeNoBreakSpace", "\xc3\xc2\xa0" + kWord, kWord, true},
                             // Stripping happens after dropping: junk between the spaces and the word.
                             {"JunkAmongLeadingSpace", " \xff\n\xfe " + kWord + " \x80 ", kWord, true},
                             {"HalfOfNoBreakSpaceDropped", "\xc2" + kWord, kWord, true},
                             {"HalfOfIdeographicSpaceDropped", kWord + "\xe3\x80", kWord, true},
                             {"OnlyJunk", "\xff\xfe\x80\xc0", "", false},
                             // Valid text of every length survives untouched.
                             {"ValidMultiByteKept", "\u00c4 \u20ac \U0001F600 \U0010FFFF",
                              "\u00c4 \u20ac \U0001F600 \U0010FFFF", false},
                             {"LargestBeforeSurrogates", "\ud7ff", "\ud7ff", false},
                             {"SmallestAfterSurrogates", "\ue000", "\ue000", false},
                         }),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// The result is always clean: decoding it again changes nothing, which fails
// for any output that still holds an undecodable byte or strippable white
// space. It is also made only of bytes of the input, in order. Covers every
// input of up to two bytes and a spread of longer ones built from the bytes
// where UTF-8 decoders go wrong.
TEST(DecodeIpcMessageTotal, OutputIsCleanSubsequenceOfInput) {
  auto check = [](const std::string& in) {
    const std::vector<char> exact(in.begin(), in.end());
    const std::string out = decode_ipc_message(std::string_view(exact.data(), exact.size()));
    ASSERT_EQ(decode_ipc_message(out), out) << testing::PrintToString(in);
    std::size_t pos = 0;
    for (char c : out) {
      pos = in.find(c, pos);
      ASSERT_NE(pos, std::string::npos) << testing::PrintToString(in);
      ++pos;
    }
  };

  check("");
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) check({static_cast<char>(a), static_cast<char>(b)});
  }

  const unsigned char interesting[] = {0x00, 0x09, 0x20, 0x41, 0x7f, 0x80, 0x85, 0x8f, 0x90, 0x9f,
                                       0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xe1, 0xe2, 0xe3,
                                       0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xff};
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof interesting - 1);
  std::uniform_int_distribution<std::size_t> length(3, 12);
  for (int n = 0; n < 200000; ++n) {
    std::string in(length(rng), '\0');
    for (char& c : in) c = static_cast<char>(interesting[pick(rng)]);
    check(in);
  }
}

}  // namespace
}  // namespace orv
