/*
 * Pins down how Settings turn into one line of JSON and back. encode() is compared byte for byte
 * with a fixed text, while decode() fills a Settings that may already hold values, adds a line to
 * `ignored` for each member it cannot use, and throws Error when the text as a whole is no
 * settings object. Many tests compare whole Settings through their encoded text, so the decode
 * tests lean on encode() being right. The closing test holds the packaged settings file to the
 * same output.
 */
#include "settings/settings_codec.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "util/error.hpp"

namespace orv::settings {
namespace {

// The adjacent literals join into a single line without a final newline, so the comma and space
// ending each piece belong to the text. It serves twice: as the expected encoding of fresh
// Settings, and as the proof that a refused member changed nothing. A new field or a changed
// default has to be entered here at its place in the output order.
const std::string kDefaults =
    R"({"text_content": "WELCOME TO KV-9", "font_family": "Helvetica", "font_size": 24, "font_style": "normal", )"
    R"("text_color": "white", "bg_color": "black", "scroll_speed": 10, "logo_path": null, )"
    R"("scroll_position": {"x": 0, "y": 0}, "transparency_enabled": false, "transparency_level": 0.85, )"
    R"("gaussian_blur_enabled": false, "gaussian_blur_radius": 5, "color_blend_enabled": false, )"
    R"("color_blend_mode": "gradient", "blend_color1": "#1a1a2e", "blend_color2": "#2d2d44", )"
    R"("text_direction": "left", "logo_animation_enabled": true, "logo_animation_mode": "upward_scroll", )"
    R"("logo_animation_interval": 30000, "canvas_border_enabled": true, "loaded_text_file_path": null, )"
    R"("led_enabled": false, "led_type": "none", "led_port": null, "led_ip": null, "led_port_num": 8080})";

// The size is stated apart from the text, so an edit to kDefaults that changes its length fails
// here even when encode() was changed to match.
TEST(Encode, DefaultsAreTheExact750ByteLine) {
  std::string out = encode(Settings{});
  EXPECT_EQ(out, kDefaults);
  EXPECT_EQ(out.size(), 750u);
}

// Whatever lies outside printable ASCII is escaped, including 7f, which JSON would allow as it is;
// the slash stays plain. The surrogate pair is worked out from U+1F600: less 0x10000 leaves
// 0xF600, whose upper ten bits 0x3D give d83d and whose lower ten bits 0x200 give de00.
TEST(Encode, StringsAreAsciiWithLowerCaseEscapes) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"plain / slash", R"("plain / slash")"},
           {"quote \" back \\", R"("quote \" back \\")"},
           {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
           {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
           {"caf\xc3\xa9 \xe2\x82\xac", R"("caf\u00e9 \u20ac")"},
           {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},  // beyond U+FFFF: a surrogate pair
           {"\xff", R"("\ufffd")"},                    // a stray byte never leaks into the file
       }) {
    EXPECT_EQ(quote(c.in), c.out) << c.in;
  }
}

// A whole number keeps its ".0", so 1.0 does not turn into an integer in the file. Very small and
// very large values switch to an exponent of at least two digits: 0.0001 is written out, 1e-05 and
// 1e+16 are not. The sum 0.1 + 0.2 is a different double from 0.3 and needs all 17 digits to stay
// so.
TEST(Encode, DoublesTakeTheShortestRoundTripFormWithAFraction) {
  struct Case {
    double v;
    const char* out;
  };
  for (const Case& c : {Case{0.85, "0.85"}, Case{1.0, "1.0"}, Case{0.1, "0.1"}, Case{0.3, "0.3"}, Case{100.0, "100.0"},
                        Case{-2.5, "-2.5"}, Case{1e-05, "1e-05"}, Case{0.0001, "0.0001"}, Case{1e16, "1e+16"},
                        Case{123456789.25, "123456789.25"}, Case{0.1 + 0.2, "0.30000000000000004"}}) {
    EXPECT_EQ(format_double(c.v), c.out);
    // The comparison is exact on purpose: one digit too few would read back as a neighbouring
    // double.
    EXPECT_EQ(std::stod(format_double(c.v)), c.v);
  }
}

// Each field is set away from its default, so one that is lost on the way shows up as a
// difference. Add new fields here in the same way.
TEST(Decode, EveryFieldRoundTrips) {
  Settings s;
  s.strip.text_content = "Line one\nline two \xe2\x9c\xa8 \"quoted\"";
  s.strip.font_family = "DejaVu Sans";
  s.strip.font_size = -20;
  s.strip.font_style = "bold italic";
  s.strip.text_color = "#ff8800";
  s.strip.bg_color = "#000001";
  s.strip.scroll_speed = 1;
  s.logo.logo_path = "/tmp/logo \xc3\xa9.png";
  // The second coordinate does not fit 32 bits, so a narrower type anywhere on the way would
  // change it.
  s.strip.scroll_position = {-7, 123456789012};
  s.effects.transparency_enabled = true;
  s.effects.transparency_level = 0.6;
  s.effects.gaussian_blur_enabled = true;
  s.effects.gaussian_blur_radius = 20;
  s.effects.color_blend_enabled = true;
  s.effects.color_blend_mode = BlendMode::soft_light;
  // Colours are carried as plain text: a name that is no colour must pass through without an
  // ignored line.
  s.effects.blend_color1 = "nonsense";
  s.effects.blend_color2 = "#ABCDEF";
  s.strip.text_direction = Direction::down;
  s.logo.logo_animation_enabled = false;
  s.logo.logo_animation_mode = LogoMode::rotation;
  s.logo.logo_animation_interval = 12345;
  s.strip.canvas_border_enabled = false;
  s.text_file.loaded_text_file_path = "/home/user/news.txt";
  s.led.led_enabled = true;
  s.led.led_type = led::Kind::android;
  s.led.led_port = "/dev/ttyUSB0";
  s.led.led_ip = "192.168.1.20";
  s.led.led_port_num = 70000;

  Settings back;
  std::vector<std::string> ignored;
  decode(encode(s), back, ignored);
  EXPECT_TRUE(ignored.empty());
  // Equal texts alone would not reveal a value that encode() writes wrongly both times, so a few
  // fields are also compared directly below.
  EXPECT_EQ(encode(back), encode(s));
  EXPECT_EQ(back.strip.text_content, s.strip.text_content);
  EXPECT_EQ(back.strip.scroll_position, s.strip.scroll_position);
  EXPECT_EQ(back.logo.logo_path, s.logo.logo_path);
}

// A hand-edited file may name a value outside a closed set: it is read as
// none of the set and written back exactly as it stood.
TEST(Decode, ValuesOutsideTheClosedSetsAreKeptAsTheyStand) {
  // The four members have different enum types. `known` reduces each to an optional int, empty
  // when the stored text is none of the set, so that one loop can check them all.
  struct Case {
    std::string member;
    std::function<std::optional<int>(const Settings&)> known;
  };
  auto as_int = [](auto known) { return known ? std::optional<int>(static_cast<int>(*known)) : std::nullopt; };
  for (const Case& c : std::vector<Case>{
           {"text_direction", [&](const Settings& s) { return as_int(s.strip.text_direction.known()); }},
           {"logo_animation_mode", [&](const Settings& s) { return as_int(s.logo.logo_animation_mode.known()); }},
           {"color_blend_mode", [&](const Settings& s) { return as_int(s.effects.color_blend_mode.known()); }},
           {"led_type", [&](const Settings& s) { return as_int(s.led.led_type.known()); }},
       }) {
    // The near misses matter most: "Left" and "none " differ from valid names only in case or by a
    // trailing space, and must not be matched to them.
    for (const std::string text : {"sideways", "", "Left", "none ", "caf\xc3\xa9"}) {
      Settings s;
      std::vector<std::string> ignored;
      decode("{\"" + c.member + "\": " + quote(text) + "}", s, ignored);
      EXPECT_TRUE(ignored.empty()) << c.member;
      EXPECT_FALSE(c.known(s)) << c.member << " " << text;
      const std::string saved = encode(s);
      // The comma in the searched text proves that the value ends there. It works because none of
      // these four members is the last one that encode() writes.
      EXPECT_NE(saved.find("\"" + c.member + "\": " + quote(text) + ","), std::string::npos) << saved;
      Settings back;
      decode(saved, back, ignored);
      EXPECT_EQ(encode(back), saved);
    }
  }
}

// A missing key has one of two effects, depending on the field. The font size stays at 40, while
// the port number goes from 1234 back to 8080 and the logo path is cleared. Unknown keys are
// skipped without a line in `ignored`.
TEST(Decode, MissingKeysFallBackAsTheTableSays) {
  Settings s;
  // Fields that keep their current value when missing...
  s.strip.text_content = "current text";
  s.strip.font_size = 40;
  // ...and fields that return to their default.
  s.led.led_port_num = 1234;
  s.logo.logo_path = "/x.png";
  std::vector<std::string> ignored;
  decode(R"({"font_family": "Courier", "unknown_key": [1, 2]})", s, ignored);
  EXPECT_EQ(s.strip.font_family, "Courier");
  EXPECT_EQ(s.strip.text_content, "current text");
  EXPECT_EQ(s.strip.font_size, 40);
  EXPECT_EQ(s.led.led_port_num, 8080);
  EXPECT_FALSE(s.logo.logo_path);
  EXPECT_TRUE(ignored.empty());
  // Unknown keys are gone at the next save.
  EXPECT_EQ(encode(s).find("unknown_key"), std::string::npos);
}

// The later value wins by its position in the text: 12 is read first and 31 replaces it, with
// nothing reported.
TEST(Decode, TheLastOfADuplicateKeyCountsAndWhitespaceIsFree) {
  Settings s;
  std::vector<std::string> ignored;
  decode("{\n  \"font_size\" : 12,\r\n\t\"font_size\": 31 }\n", s, ignored);
  EXPECT_EQ(s.strip.font_size, 31);
}

// Both decodes work on the same Settings: the first gives led_ip a value so that the null in the
// second has something to clear.
TEST(Decode, NullClearsOptionalFields) {
  Settings s;
  std::vector<std::string> ignored;
  decode(R"({"led_ip": "10.0.0.1"})", s, ignored);
  ASSERT_TRUE(s.led.led_ip);
  decode(R"({"led_ip": null, "logo_path": "/a.png"})", s, ignored);
  EXPECT_FALSE(s.led.led_ip);
  ASSERT_TRUE(s.logo.logo_path);
  EXPECT_EQ(*s.logo.logo_path, "/a.png");
}

// Which check refuses a number decides the message. 1e400 is too large for a double, 1e12 is whole
// but too large for the integer field, and 2000000000 fits the integer and fails only at the font
// size limit. A scroll position is taken as a pair or not at all: with y missing, the valid x of 1
// is dropped too.
TEST(Decode, MembersOfAKindTheFieldCannotHoldAreIgnoredWithALine) {
  struct Case {
    const char* json;
    const char* line_start;
  };
  for (const Case& c : {
           Case{R"({"font_size": "big"})", "Ignoring setting font_size: expected an integer, got a string"},
           Case{R"({"font_size": 24.5})", "Ignoring setting font_size: expected an integer"},
           Case{R"({"font_size": 1e12})", "Ignoring setting font_size: integer out of range"},
           Case{R"({"font_size": 1e400})", "Ignoring setting font_size: number out of range"},
           // Sizes the strip cannot be drawn with.
           Case{R"({"font_size": 50000})",
                "Ignoring setting font_size: font size 50000 is beyond the limit of -400 to 400"},
           Case{R"({"font_size": -50000})", "Ignoring setting font_size: font size -50000 is beyond the limit"},
           Case{R"({"font_size": 401})", "Ignoring setting font_size: font size 401 is beyond the limit"},
           Case{R"({"font_size": 2000000000})", "Ignoring setting font_size: font size 2000000000 is beyond"},
           Case{R"({"transparency_level": 1e400})", "Ignoring setting transparency_level: number out of range"},
           Case{R"({"transparency_level": -1e400})", "Ignoring setting transparency_level: number out of range"},
           Case{R"({"scroll_position": {"x": 1e400, "y": 0}})", "Ignoring setting scroll_position"},
           Case{R"({"gaussian_blur_enabled": null})", "Ignoring setting gaussian_blur_enabled: expected a boolean"},
           Case{R"({"text_content": 5})", "Ignoring setting text_content: expected a string, got an integer"},
           Case{R"({"text_content": null})", "Ignoring setting text_content: expected a string, got null"},
           Case{R"({"logo_path": false})", "Ignoring setting logo_path: expected a string or null"},
           Case{R"({"transparency_level": "0.5"})", "Ignoring setting transparency_level: expected a number"},
           Case{R"({"scroll_position": [0, 0]})", "Ignoring setting scroll_position"},
           Case{R"({"scroll_position": {"x": 1}})", "Ignoring setting scroll_position"},
       }) {
    Settings s;
    std::vector<std::string> ignored;
    decode(c.json, s, ignored);
    ASSERT_EQ(ignored.size(), 1u) << c.json;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rows may leave out the rest of the line.
    EXPECT_EQ(ignored[0].rfind(c.line_start, 0), 0u) << ignored[0];
    EXPECT_EQ(encode(s), kDefaults) << c.json;  // the field kept its default
  }
}

// The value decides, not the spelling: 24.0 fits an integer field and 1 fits a fraction.
TEST(Decode, IntegralNumbersFitIntegerFieldsAndIntegersFitFractions) {
  Settings s;
  std::vector<std::string> ignored;
  decode(R"({"font_size": 24.0, "transparency_level": 1, "scroll_speed": -5, "led_port_num": 99999})", s, ignored);
  EXPECT_TRUE(ignored.empty());
  EXPECT_EQ(s.strip.font_size, 24);
  EXPECT_EQ(s.effects.transparency_level, 1.0);
  EXPECT_EQ(s.strip.scroll_speed, -5);  // out of range but of the right kind: kept as it stands
  EXPECT_EQ(s.led.led_port_num, 99999);
  // The font sizes at the limit.
  for (int size : {400, -400}) {
    // The limit includes both ends: 400 and -400 are taken, while 401 is refused in the table
    // above.
    decode("{\"font_size\": " + std::to_string(size) + "}", s, ignored);
    EXPECT_TRUE(ignored.empty());
    EXPECT_EQ(s.strip.font_size, size);
  }
}

TEST(Decode, AcceptsAnyValidJson) {
  Settings s;
  std::vector<std::string> ignored;
  // Numbers beyond a double and lone surrogates are valid JSON, also where
  // nothing reads them.
  decode(R"({"unknown": 1e400, "more": [-1e400, 1e-400, {"deep": "\udc00"}], )"
         R"("text_content": "a\ud800b\udc00c\ud800\u0041", "font_family": "\ud83d\ude00"})",
         s, ignored);
  EXPECT_TRUE(ignored.empty());
  EXPECT_EQ(s.strip.text_content,
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd"
            "c\xef\xbf\xbd"
            "A");
  EXPECT_EQ(s.strip.font_family, "\xf0\x9f\x98\x80");
  EXPECT_NE(encode(s).find(R"("text_content": "a\ufffdb\ufffdc\ufffdA")"), std::string::npos);
}

// A UTF-8 byte-order mark (Notepad writes one) comes before the JSON, once.
TEST(Decode, ReadsTheSettingsAfterAByteOrderMark) {
  Settings s;
  std::vector<std::string> ignored;
  decode("\xef\xbb\xbf{\"font_size\": 31, \"text_content\": \"caf\xc3\xa9\"}", s, ignored);
  EXPECT_EQ(s.strip.font_size, 31);
  EXPECT_EQ(s.strip.text_content, "caf\xc3\xa9");
  EXPECT_TRUE(ignored.empty());
}

// These texts throw instead of adding a line to `ignored`. The mark counts only as the very first
// bytes, so a space before it is enough for a refusal. A stray ff byte is refused when read, even
// inside a key, whereas quote() replaces it when writing.
TEST(Decode, RefusesWhatIsNotASettingsObject) {
  // A mark alone, twice, or before what is no object is refused as well.
  for (const char* bad :
       {"", "   ", "{\"font_size\": 24", "not json", "[1, 2]", "\"text\"", "null", "\xef\xbb\xbf",
        "\xef\xbb\xbf\xef\xbb\xbf{}", "\xef\xbb\xbf[]", " \xef\xbb\xbf{}", "{\"a\": \"\xff\"}", "{} {}"}) {
    Settings s;
    std::vector<std::string> ignored;
    EXPECT_THROW(decode(bad, s, ignored), Error) << bad;
  }
}

}  // namespace
}  // namespace orv::settings

#include <fstream>
#include <sstream>

namespace orv::settings {
namespace {

// The comparison is byte for byte, so even a final newline added by an editor fails it. A file
// that cannot be opened reads as empty and fails as well. Changing a default therefore means
// updating the packaged file along with kDefaults.
TEST(Encode, TheDistributedSettingsFileHoldsTheDefaults) {
  std::ifstream in(std::string(ORVANTA_SOURCE_DIR) + "/packaging/settings.txt", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), encode(Settings{}));
}

}  // namespace
}  // namespace orv::settings
