// Turning a text file's bytes into the ticker text.
#include "ticker/text_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/app_dir.hpp"
#include "support/process.hpp"
#include "util/utf8.hpp"

namespace orv::text_file {
namespace {

using test::TempDir;
using test::write_file;

struct Case {
  const char* name;
  std::string bytes;
  std::string text;
};

// Valid UTF-8: both decodings give the same text.
class ValidText : public ::testing::TestWithParam<Case> {};

TEST_P(ValidText, StrictAndLenientAgree) {
  const Case& c = GetParam();
  EXPECT_EQ(to_ticker_text(c.bytes, Decoding::Strict), c.text);
  EXPECT_EQ(to_ticker_text(c.bytes, Decoding::Lenient), c.text);
}

INSTANTIATE_TEST_SUITE_P(Rules, ValidText,
                         ::testing::Values(Case{"crlf", "one\r\ntwo\r\nthree", "one\ntwo\nthree"},
                                           Case{"lone_cr", "one\rtwo\r\rthree", "one\ntwo\n\nthree"},
                                           Case{"cr_then_crlf", "a\r\r\nb", "a\n\nb"},
                                           Case{"inner_lines_stay", "  first\n\n  second  \n", "first\n\n  second"},
                                           Case{"bom_stays", "\xef\xbb\xbf  headline\r\n", "\xef\xbb\xbf  headline"},
                                           Case{"unicode_spaces_trimmed",
                                                "\xe2\x80\x83\xc2\xa0\tnews\xe3\x80\x80\xe2\x80\xa8\x0b\x0c\x1c",
                                                "news"},
                                           Case{"inner_unicode_space_stays",
                                                "a\xc2\xa0"
                                                "b",
                                                "a\xc2\xa0"
                                                "b"},
                                           Case{"only_white_space", " \r\n\t\xe2\x80\x83\r", ""}, Case{"empty", "", ""},
                                           Case{"nul_is_text", std::string("a\0b", 3), std::string("a\0b", 3)},
                                           Case{"emoji_at_the_end", "go \xf0\x9f\x9a\x80", "go \xf0\x9f\x9a\x80"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InvalidUtf8, StrictRefusesNamingTheByteLenientDropsIt) {
  struct Bad {
    std::string bytes;
    std::string lenient;
    std::string reason;  // part of the strict failure's message
  };
  for (const Bad& b : std::vector<Bad>{
           {"caf\xe9 au lait", "caf au lait", "byte 0xe9 in position 3"},
           {std::string("\xff\xfe"
                        "a\0"
                        "b",
                        5),
            std::string("a\0b", 3), "byte 0xff in position 0"},  // UTF-16 text
           {"ok\xc0\xaf", "ok", "byte 0xc0"},                    // overlong '/'
           {"\xed\xa0\x80x", "x", "byte 0xed"},                  // a surrogate
           {"truncated \xe2\x82", "truncated", "byte 0xe2"},     // cut off at the end, then trimmed
           {"line\r\xff\nnext", "line\nnext", "byte 0xff"},      // decoded before the line ends are read
       }) {
    try {
      to_ticker_text(b.bytes, Decoding::Strict);
      ADD_FAILURE() << "accepted: " << b.bytes;
    } catch (const DecodeError& e) {
      EXPECT_NE(std::string(e.what()).find(b.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(to_ticker_text(b.bytes, Decoding::Lenient), b.lenient);
  }
}

// The fast check must agree with the shared UTF-8 rule on every sequence of
// up to three bytes, on four-byte ones around every boundary, and wherever the
// sequence falls relative to the eight-byte ASCII steps.
TEST(FirstInvalidByte, AgreesWithTheSharedUtf8Rule) {
  auto expected = [](std::string_view s) {
    auto bad = utf8::validate(s);
    return bad ? bad->offset : std::string_view::npos;
  };
  auto agree = [&](const std::string& s) {
    if (first_invalid_byte(s) == expected(s)) return true;
    ADD_FAILURE() << "differs on " << ::testing::PrintToString(s);
    return false;
  };
  std::string s;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      s = {char(a), char(b)};
      if (!agree(s)) return;
      if (a < 0xe0) continue;
      for (int c = 0; c < 256; ++c) {
        s = {char(a), char(b), char(c)};
        if (!agree(s)) return;
        if (a < 0xf0 || a > 0xf5) continue;
        for (int d : {0x00, 0x7f, 0x80, 0x8f, 0x90, 0xbf, 0xc0, 0xff})
          if (!agree(s + char(d))) return;
      }
    }
  }
  const std::string euro = "\xe2\x82\xac";
  for (size_t ascii = 0; ascii < 20; ++ascii) {
    const std::string pad(ascii, 'x');
    for (const std::string& tail : {euro, euro.substr(0, 2), std::string("\xff"), euro + pad + "\xc3"})
      if (!agree(pad + tail + pad)) return;
  }
}

TEST(ReadTextFile, ReadsTheWholeFileAndReportsWhatCannotBeRead) {
  TempDir dir;
  const auto file = dir / "news.txt";
  write_file(file, "\r\n  Breaking\r\nnews  \r\n");
  EXPECT_EQ(read_text_file(file, Decoding::Strict), "Breaking\nnews");

  // Larger than any buffer step, with a multi-byte sequence across 64 KiB.
  std::string big(70000, 'x');
  big.replace(65535, 2, "\xc3\xa9");
  write_file(file, big);
  EXPECT_EQ(read_text_file(file, Decoding::Strict), big);

  for (const auto& [path, error] : std::vector<std::pair<std::filesystem::path, std::string>>{
           {dir / "missing.txt", "No such file or directory"},
           {dir.path(), "Is a directory"},
       }) {
    try {
      read_text_file(path, Decoding::Lenient);
      ADD_FAILURE() << path;
    } catch (const ReadError& e) {
      EXPECT_NE(std::string(e.what()).find(error), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
}

TEST(ReadTextFile, AFileWithoutReadPermissionIsAReadError) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  const auto file = dir / "secret.txt";
  write_file(file, "secret");
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  EXPECT_THROW(read_text_file(file, Decoding::Lenient), ReadError);
}

// Only a regular file has an end: a device or a FIFO is refused without a
// read (/dev/zero would be read until memory runs out), also through a link.
TEST(ReadTextFile, ReadsOnlyRegularFiles) {
  TempDir dir;
  const auto fifo = dir / "pipe.txt", quiet_fifo = dir / "quiet.txt", link = dir / "zero.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(quiet_fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", link);
  // A writer that has written and keeps the FIFO open.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "some text", 9), 9);
  for (const std::filesystem::path& path :
       {std::filesystem::path("/dev/zero"), std::filesystem::path("/dev/null"), fifo, quiet_fifo, link}) {
    for (Decoding decoding : {Decoding::Strict, Decoding::Lenient}) {
      try {
        read_text_file(path, decoding);
        ADD_FAILURE() << path;
      } catch (const ReadError& e) {
        EXPECT_EQ(std::string(e.what()), "Not a regular file: '" + path.string() + "'");
      }
    }
  }
  ::close(writer);
}

}  // namespace
}  // namespace orv::text_file
