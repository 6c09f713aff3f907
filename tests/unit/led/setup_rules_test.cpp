// What the setup dialogs make of the text typed into them.
#include <gtest/gtest.h>

#include "led/setup_rules.hpp"

namespace orv::led {
namespace {

// One typed text and the port it must give. An empty optional means the text is refused, which is
// not the same as giving 0.
struct PortCase {
  const char* text;
  std::optional<int> port;
};

class PortText : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortText, IsAWholeNumberOr8080WhenEmpty) {
  // The quotes keep an empty text visible in a failure message.
  EXPECT_EQ(parse_port_text(GetParam().text), GetParam().port) << '"' << GetParam().text << '"';
}

// Leading zeros do not make a number octal: 0080 is 80. 2147483647 is the largest 32-bit int, so
// one more gives nothing.
INSTANTIATE_TEST_SUITE_P(Cases, PortText,
                         ::testing::ValuesIn(std::vector<PortCase>{
                             {"", 8080},
                             {"9000", 9000},
                             {"0080", 80},
                             {"+81", 81},
                             // The range is not checked here; the connection test reports it.
                             {"99999", 99999},
                             {"-1", -1},
                             {"0", 0},
                             {"2147483647", 2147483647},
                             {"abc", std::nullopt},
                             {"12.5", std::nullopt},
                             {"1e3", std::nullopt},
                             {"80 80", std::nullopt},
                             {"0x50", std::nullopt},
                             {"-", std::nullopt},
                             {"+", std::nullopt},
                             {"٣", std::nullopt},           // digits of other scripts are not taken
                             {"2147483648", std::nullopt},  // does not fit the field
                             {"99999999999999999999", std::nullopt},
                         }));

TEST(Trim, TakesAsciiWhiteSpaceFromBothEndsOnly) {
  EXPECT_EQ(trim("  10.0.0.5\t\n"), "10.0.0.5");
  // The inner blank stays: trimming stops at the first other character from either end.
  EXPECT_EQ(trim(" a b "), "a b");
  EXPECT_EQ(trim(" \t "), "");
  EXPECT_EQ(trim(""), "");
}

TEST(PortChoice, IsCutAtTheFirstSeparatorAndATypedNameStaysWhole) {
  EXPECT_EQ(port_choice("/dev/ttyUSB0", "FT232R USB UART"), "/dev/ttyUSB0 - FT232R USB UART");
  EXPECT_EQ(port_from_choice("/dev/ttyUSB0 - FT232R USB UART"), "/dev/ttyUSB0");
  // The separator is a hyphen with a blank on each side. The first one ends the name, so a
  // description may hold another.
  EXPECT_EQ(port_from_choice("/dev/ttyS0 - n/a - more"), "/dev/ttyS0");
  EXPECT_EQ(port_from_choice("/dev/pts/7"), "/dev/pts/7");
  // A hyphen without blanks is part of the name.
  EXPECT_EQ(port_from_choice("/dev/odd-name"), "/dev/odd-name");
}

}  // namespace
}  // namespace orv::led
