// The bytes each kind of display receives, the display URL, and which route a
// delivery takes: pure rules, checked without sockets.
#include "led/wire.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv::led {
namespace {

// One text and the exact bytes expected for it in both line formats. The name becomes part of the
// test's name, so GoogleTest needs it unique in its list and made of ASCII letters, digits and
// underscores.
struct MessageCase {
  const char* name;
  std::string text;
  std::string serial;
  std::string raw;
  // GoogleTest finds this by argument-dependent lookup; without it a failure would show the
  // struct's raw bytes instead of the name.
  friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class LineMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(LineMessages, TextPassesUnchangedWithOneLineFeed) {
  const auto& c = GetParam();
  // The serial form is the text plus a line feed; the raw form also has TEXT: in front. An empty
  // text therefore still sends a line.
  EXPECT_EQ(serial_message(c.text), c.serial);
  EXPECT_EQ(raw_line(c.text), c.raw);
}

// The literals are split before the e because a \x escape takes in every hex digit that follows:
// unsplit, \x9F and e would be read as \x9Fe, which does not fit a char.
INSTANTIATE_TEST_SUITE_P(Wire, LineMessages,
                         ::testing::ValuesIn(std::vector<MessageCase>{
                             {"ascii", "Breaking news", "Breaking news\n", "TEXT:Breaking news\n"},
                             {"utf8",
                              "Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x9C\x93",
                              "Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x9C\x93\n",
                              "TEXT:Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x9C\x93\n"},
                             // A line feed inside the text is not escaped: the display sees two lines.
                             {"inner_newline", "a\nb", "a\nb\n", "TEXT:a\nb\n"},
                             {"empty", "", "\n", "TEXT:\n"},
                         }),
                         [](const auto& info) { return info.param.name; });

struct BodyCase {
  const char* name;
  std::string text;
  std::string color;
  std::string body;
  friend void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }
};

class HttpBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(HttpBody, IsJsonWithTextThenColor) {
  const auto& c = GetParam();
  // Comparing the text rather than parsed JSON pins the key order and the lack of blanks: an
  // object that sorts its keys would put color first and fail.
  EXPECT_EQ(http_body(c.text, c.color), c.body);
}

INSTANTIATE_TEST_SUITE_P(Wire, HttpBody,
                         ::testing::ValuesIn(std::vector<BodyCase>{
                             {"plain", "Hello", "white", R"({"text":"Hello","color":"white"})"},
                             {"hex_colour", "Hello", "#ff9500", R"({"text":"Hello","color":"#ff9500"})"},
                             {"escapes", "say \"hi\" \\ now\n\t\x01", "red",
                              R"({"text":"say \"hi\" \\ now\n\t\u0001","color":"red"})"},
                             // Non-ASCII stays UTF-8 rather than \u escapes.
                             {"utf8", "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93", "white",
                              "{\"text\":\"\xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93\",\"color\":\"white\"}"},
                             // Bytes that are not UTF-8 would make the body invalid JSON: U+FFFD.
                             {"invalid_utf8",
                              "a\xFF"
                              "b",
                              "white",
                              "{\"text\":\"a\xEF\xBF\xBD"
                              "b\",\"color\":\"white\"}"},
                         }),
                         [](const auto& info) { return info.param.name; });

struct UrlCase {
  const char* name;
  std::string ip;
  // Wider than a port, so a case can hold 70000 or -1 as it is.
  long long port;
  std::optional<std::string> url;
  friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(DisplayUrl, BuildsOnlyUsableUrls) {
  const auto& c = GetParam();
  EXPECT_EQ(display_url(c.ip, c.port), c.url);
}

// A bare IPv6 address gets brackets, as its colons would otherwise run into the one before the
// port, and the % of a zone is written %25. Port 70000 cut to 16 bits would be 70000 - 65536 =
// 4464, a different port. A slash, @ or port within the address would change which part of the URL
// is the host, so these give no URL.
INSTANTIATE_TEST_SUITE_P(Wire, DisplayUrl,
                         ::testing::ValuesIn(std::vector<UrlCase>{
                             {"ipv4", "192.168.1.50", 8080, "http://192.168.1.50:8080/display"},
                             {"host_name", "led-wall.local", 80, "http://led-wall.local:80/display"},
                             {"ipv6_bare", "::1", 8080, "http://[::1]:8080/display"},
                             {"ipv6_bracketed", "[fd00::2]", 8080, "http://[fd00::2]:8080/display"},
                             {"ipv6_zone", "fe80::1%eth0", 8080, "http://[fe80::1%25eth0]:8080/display"},
                             {"highest_port", "10.0.0.1", 65535, "http://10.0.0.1:65535/display"},
                             {"port_wraps_in_glibc", "10.0.0.1", 70000, std::nullopt},
                             {"port_zero", "10.0.0.1", 0, std::nullopt},
                             {"port_negative", "10.0.0.1", -1, std::nullopt},
                             {"empty", "", 8080, std::nullopt},
                             {"path_in_address", "evil.example/x?", 8080, std::nullopt},
                             {"user_in_address", "me@10.0.0.1", 8080, std::nullopt},
                             {"port_in_address", "10.0.0.1:80", 8080, std::nullopt},
                             {"blank_in_address", " 10.0.0.1", 8080, std::nullopt},
                             {"brackets_around_name", "[led.local]", 8080, std::nullopt},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST(LookupHost, DropsOnlyTheBracketsOfAnIpv6Literal) {
  // Brackets belong to URL syntax; a name lookup takes the address without them.
  EXPECT_EQ(lookup_host("[::1]"), "::1");
  EXPECT_EQ(lookup_host("::1"), "::1");
  EXPECT_EQ(lookup_host("led.local"), "led.local");
}

struct RouteCase {
  const char* name;
  std::string text;
  std::string type;
  std::string ip;
  bool http_available;
  Route route;
  friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }
};

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, FollowKindAddressAndHttpClient) {
  const auto& c = GetParam();
  LedConfig config;
  // A type that names no kind, such as bluetooth, becomes Kind::none and so must end at
  // Route::none.
  config.kind = value_named<Kind>(c.type).value_or(Kind::none);  // as the output reads led_type
  config.ip = c.ip;
  // Set in every case, so an expected Route::none is not down to a missing serial port.
  config.serial_port = "/dev/ttyUSB0";
  EXPECT_EQ(route_for(c.text, config, c.http_available), c.route);
}

// Serial needs no address; network and android do, and for them the HTTP client decides between
// http_then_raw and raw. The cases no_address, kind_none and empty_text_network each change one
// value of network_http, which shows that this value alone stops the delivery.
INSTANTIATE_TEST_SUITE_P(Wire, Routes,
                         ::testing::ValuesIn(std::vector<RouteCase>{
                             {"serial", "hi", "serial", "", true, Route::serial},
                             {"network_http", "hi", "network", "10.0.0.5", true, Route::http_then_raw},
                             {"android_http", "hi", "android", "10.0.0.5", true, Route::http_then_raw},
                             {"network_without_http", "hi", "network", "10.0.0.5", false, Route::raw},
                             {"android_without_http", "hi", "android", "10.0.0.5", false, Route::raw},
                             {"no_address", "hi", "network", "", true, Route::none},
                             {"kind_none", "hi", "none", "10.0.0.5", true, Route::none},
                             {"unknown_kind", "hi", "bluetooth", "10.0.0.5", true, Route::none},
                             {"empty_text_serial", "", "serial", "", true, Route::none},
                             {"empty_text_network", "", "network", "10.0.0.5", true, Route::none},
                         }),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orv::led
