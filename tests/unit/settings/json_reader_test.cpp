/*
 * Checks parse_json on texts that nlohmann's parser also reads, where both results must match, on
 * valid JSON at or beyond the limits of a double or with lone surrogates, where the value is given
 * by hand, and on broken text, where the message must name line and column. One more text nests
 * arrays very deeply. The tables are walked with non-fatal checks that print the input, so a wrong
 * value in one case does not hide the cases after it.
 */
#include "settings/json_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/error.hpp"

namespace orv::settings {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Where nlohmann reads a text, this reader gives the same value, down to the
// kind of number.
TEST(ParseJson, ReadsWhatNlohmannReadsAlike) {
  for (const char* text : {
           R"({"text_content": "WELCOME", "font_size": 24, "transparency_level": 0.85, "logo_path": null})",
           R"({"a": [1, -2, 3.5, -0, 0.0, 1E2, 1e-2, -1.5e+3, true, false, null, {}, []]})",
           R"({"n": 18446744073709551615, "m": -9223372036854775808, "big": 18446744073709551616})",
           R"({"esc": "\" \\ \/ \b \f \n \r \t \u0000 \u00e9 \u20AC \ud83d\ude00", "raw": "café"})",
           " \t\r\n{ \"spaced\" : [ 1 , 2 ] } \n",
           R"({"dup": 1, "dup": 2})",
           R"([[[]], {"x": {"y": {"z": []}}}])",
           R"("just a string")",
           "42",
       }) {
    const json ours = parse_json(text);
    const json theirs = json::parse(text);
    EXPECT_EQ(ours, theirs) << text;
    // The comparison above takes 1 and 1.0 as equal; their dumped texts differ, which shows the
    // kind of number.
    EXPECT_EQ(ours.dump(), theirs.dump()) << text;
  }
  EXPECT_TRUE(parse_json("18446744073709551615").is_number_unsigned());
  EXPECT_TRUE(parse_json("-1").is_number_integer());
  EXPECT_TRUE(parse_json("1.0").is_number_float());
  EXPECT_EQ(parse_json(R"({"dup": 1, "dup": 2})")["dup"], 2);  // the last counts
}

// Valid JSON that nlohmann's parser refuses (all but the numbers too close to
// 0, which it reads as this reader does).
TEST(ParseJson, ReadsNumbersBeyondADoubleAndLoneSurrogates) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    json value;
  };
  // A double ends near 1.8e308, so 0.5e309, which is 5e308, is already infinite. A surrogate
  // without its partner becomes one U+FFFD, the bytes EF BF BD.
  for (const Case& c : std::vector<Case>{
           {"1e400", json(inf)},
           {"-1e400", json(-inf)},
           {"0.5e309", json(inf)},
           {"123456789e99999999999999999999", json(inf)},
           {"1e-400", json(0.0)},
           {"-0.000001e-400", json(-0.0)},
           {"12345e-99999999999999999999", json(0.0)},
           {R"("\ud800")", json("\xef\xbf\xbd")},
           {R"("\udfff")", json("\xef\xbf\xbd")},
           {R"("a\ud800\u0041")", json("a\xef\xbf\xbd"
                                       "A")},                                  // the escape after it stands alone
           {R"("\ud800\ud83d\ude00")", json("\xef\xbf\xbd\xf0\x9f\x98\x80")},  // so a pair after it is a pair
           {R"("\ud800\"")", json("\xef\xbf\xbd\"")},
           {R"({"\ud800": 1e400})", json::object({{"\xef\xbf\xbd", inf}})},
       }) {
    // Of these texts, only the numbers too close to 0 contain e-, so nlohmann's refusal is
    // expected for the others.
    if (std::string_view(c.text).find("e-") == std::string_view::npos) {
      EXPECT_THROW(json::parse(c.text), json::exception) << c.text;
    }
    const json v = parse_json(c.text);
    EXPECT_EQ(v, c.value) << c.text;
    if (v.is_number_float()) {
      // -0.0 equals 0.0, so the check above would not notice a lost minus sign.
      EXPECT_EQ(std::signbit(v.get<double>()), std::signbit(c.value.get<double>())) << c.text;
    }
  }
}

TEST(ParseJson, TakesAnyDepth) {
  // A reader that called itself for each bracket would need 200000 nested calls and could exhaust
  // the stack.
  const int depth = 200000;
  std::string text = "{\"deep\": " + std::string(depth, '[') + "1e400" + std::string(depth, ']') + ", \"x\": 1}";
  const json v = parse_json(text);
  // This key follows the nesting, so finding it shows that reading went on after the last bracket
  // closed.
  EXPECT_EQ(v["x"], 1);
  const json* p = &v["deep"];
  int levels = 0;
  while (p->is_array()) p = &(*p)[0], ++levels;
  EXPECT_EQ(levels, depth);
}

TEST(ParseJson, RefusesWhatIsNotJsonWithItsPlace) {
  struct Case {
    // Not a C string, because one case contains a NUL byte.
    std::string text;
    const char* where;  // "line L, column C"
  };
  // Columns count from 1, and input that ends too soon is usually reported one past its last
  // character: 1001 brackets give column 1002.
  for (const Case& c : std::vector<Case>{
           {"", "line 1, column 1: unexpected end of input"},
           {"   ", "line 1, column 4"},
           {"{\"font_size\": ", "line 1, column 15: unexpected end of input"},
           {"{\n  \"a\": 1,\n}", "line 3, column 1: expected a string key"},
           {"{\"a\" 1}", "line 1, column 6: expected ':'"},
           {"[1 2]", "line 1, column 4: expected ',' or ']'"},
           {"{} {}", "line 1, column 4"},
           {"not json", "line 1, column 1"},
           {"tru", "line 1, column 1"},
           {"01", "line 1, column 2"},
           {"-", "line 1, column 2"},
           {"1.", "line 1, column 3"},
           {"1e+", "line 1, column 4"},
           {".5", "line 1, column 1"},
           {"+1", "line 1, column 1"},
           {"NaN", "line 1, column 1"},
           {"Infinity", "line 1, column 1"},
           {"\"open", "line 1, column 6: unexpected end of input"},
           {"\"tab\there\"", "line 1, column 5: control character U+0009"},
           {"\"\\x\"", "line 1, column 3: invalid escape"},
           {"\"\\u12G4\"", "line 1, column 6"},
           {"\"\\u12\"", "line 1, column 4"},
           {"{\"a\": \"\xff\"}", "line 1, column 8: invalid UTF-8"},
           {"\"\xed\xa0\x80\"", "line 1, column 2: invalid UTF-8"},  // a surrogate written raw is not UTF-8
           {std::string("[1, \0]", 6), "line 1, column 5"},
           {"\xef\xbb\xbf{}", "line 1, column 1"},
           {std::string(1001, '['), "line 1, column 1002: unexpected end of input"},
       }) {
    try {
      parse_json(c.text);
      ADD_FAILURE() << c.text;
    } catch (const Error& e) {
      // Matching a substring lets an entry stop after the column and leave the reason open.
      EXPECT_THAT(e.what(), HasSubstr(std::string("parse error at ") + c.where)) << c.text;
    }
  }
}

}  // namespace
}  // namespace orv::settings
