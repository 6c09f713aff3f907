// The device protocols' messages as bytes, the cut at a character boundary,
// the sign's character set, what GET /json tells of a WLED, and the pace of
// the messages.
#include "led/device_wire.hpp"

#include <gtest/gtest.h>

#include "led/device_pace.hpp"
#include "led/setup_rules.hpp"

namespace orv::led {
namespace {

using namespace std::chrono_literals;

// Checks pure functions that turn text, colours and device replies into bytes, limits and due
// times, so no device or socket is opened and no clock is read. The body, cut and device-reply
// checks run from tables, one named test per row, while the sign, pace and protocol checks loop or
// assert directly. Time enters only as values handed to the pace rule, which keeps its results
// exact.
struct BodyCase {
  const char* name;
  // Filled by calling the body builder inside the table, so the builder runs while the parameters
  // are generated and the test body only compares two finished strings.
  std::string got;
  std::string want;
};

class DeviceBodies : public ::testing::TestWithParam<BodyCase> {};

TEST_P(DeviceBodies, AreTheDocumentedJson) { EXPECT_EQ(GetParam().got, GetParam().want); }

// The last argument names each test after its row, so row names must be unique and use only
// characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Wire, DeviceBodies,
    ::testing::ValuesIn(std::vector<BodyCase>{
        {"WledState", wled_state_body("Hi \"you\"", Rgb{255, 136, 0}, 122),
         R"({"seg":[{"id":0,"n":"Hi \"you\"","fx":122,"col":[[255,136,0]]}]})"},
        {"WledStateUtf8",
         wled_state_body("Gr\xc3\xbc\xc3\x9f"
                         "e",
                         Rgb{0, 0, 0}, 7),
         "{\"seg\":[{\"id\":0,\"n\":\"Gr\xc3\xbc\xc3\x9f"
         "e\",\"fx\":7,\"col\":[[0,0,0]]}]}"},
        {"WledClearBack", wled_clear_body(9), R"({"seg":[{"id":0,"n":"","fx":9}]})"},
        {"WledClearUnknown", wled_clear_body(std::nullopt), R"({"seg":[{"id":0,"n":""}]})"},
        {"Awtrix", awtrix_body("Hello\nworld", Rgb{10, 171, 255}), R"({"text":"Hello\nworld","color":"#0AABFF"})"},
        {"AwtrixEmptyRemoves", awtrix_body("", Rgb{}), ""},
        // A byte that is no UTF-8 must not make the body invalid JSON.
        {"AwtrixBrokenUtf8", awtrix_body("a\xff", Rgb{}), "{\"text\":\"a\xef\xbf\xbd\",\"color\":\"#FFFFFF\"}"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
  const char* name;
  std::string text;
  // Counts bytes, not characters: "ab\xc3\xa9" is three characters but needs a limit of 4 to be
  // kept whole.
  size_t limit;
  std::string kept;
};

class CutAtCharacter : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtCharacter, NeverSplitsASequence) {
  EXPECT_EQ(cut_utf8(GetParam().text, GetParam().limit), GetParam().kept);
}

// BeforeTwoByte would end on the lead byte 0xC3 at limit 3, so the cut falls back to 2 bytes.
// BeforeEmoji has room for three of the emoji's four bytes and keeps none of them. A stray 0xFF
// counts as a character of its own, so limit 3 keeps "a" and both stray bytes.
INSTANTIATE_TEST_SUITE_P(Wire, CutAtCharacter,
                         ::testing::ValuesIn(std::vector<CutCase>{
                             {"Fits", "abc", 3, "abc"},
                             {"Ascii", "abcdef", 4, "abcd"},
                             {"BeforeTwoByte", "ab\xc3\xa9", 3, "ab"},
                             {"TwoByteFits", "ab\xc3\xa9z", 4, "ab\xc3\xa9"},
                             {"BeforeEmoji", "a\xf0\x9f\x98\x80", 4, "a"},
                             {"BrokenByteIsOne", "a\xff\xffz", 3, "a\xff\xff"},
                             {"Zero", "abc", 0, ""},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AlphaText, KeepsPrintableAsciiAndReplacesTheRest) {
  EXPECT_EQ(alpha_text("Hello, World! ~{}"), "Hello, World! ~{}");
  // The literal is split before "d" because a hex escape takes every hex digit that follows it,
  // and "\x1bd" would be read as one escape.
  EXPECT_EQ(alpha_text("a\nb\tc\x1b"
                       "d"),
            "a b c d");                                                            // no control code reaches the sign
  EXPECT_EQ(alpha_text("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"), "caf? ? ?");  // one ? per character
  // DEL and a lone invalid byte become "?", unlike newline, tab and ESC above, which become
  // spaces.
  EXPECT_EQ(alpha_text("x\x7fy\xff"), "x?y?");
}

// The five leading NULs are built by count, since a std::string made from a plain literal would
// stop at the first NUL. The literals break after \x02 and \x03 so that the "AA" and "01D4" behind
// them are not read as part of the escape.
TEST(AlphaFrame, IsTheWriteTextPacketWithItsChecksum) {
  // STX 'A' 'A' ESC ' ' 'a' "Hi" ETX: 2+65+65+27+32+97+72+105+3 = 468 = 0x01D4.
  const std::string want = std::string(5, '\0') +
                           "\x01Z00\x02"
                           "AA\x1b a"
                           "Hi\x03"
                           "01D4\x04";
  EXPECT_EQ(alpha_frame("Hi"), want);
  // The blank text that clears the sign: 2+65+65+27+32+97+32+3 = 0x0143.
  EXPECT_EQ(alpha_frame(" "), std::string(5, '\0') +
                                  "\x01Z00\x02"
                                  "AA\x1b a \x03"
                                  "0143\x04");
  // The sum wraps at 16 bits: 291 + 126 * 1000 = 0x1ED53.
  const std::string frame = alpha_frame(std::string(1000, '~'));
  // The last five characters are the four hex digits and the closing \x04. The sum 126291 less
  // 65536 is 60755, which is ED53.
  EXPECT_EQ(frame.substr(frame.size() - 5), "ED53\x04");
}

struct DeviceCase {
  const char* name;
  std::string reply;
  WledDevice want;
};

class WledInfo : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(WledInfo, FindsTheEffectTheStateAndTheChip) { EXPECT_EQ(wled_device(GetParam().reply), GetParam().want); }

// Esp32 finds "Scrolling Text" at index 2 of the effects and takes fx 9 from the first segment,
// not 3 from the second. Esp8266 lists no such effect, so the built-in id stands in, and its fx 0
// is a real value, distinct from the nullopt of a reply without state. Wrong types, non-JSON and
// empty input all give a default WledDevice instead of an exception.
INSTANTIATE_TEST_SUITE_P(
    Wire, WledInfo,
    ::testing::ValuesIn(std::vector<DeviceCase>{
        {"Esp32",
         R"({"state":{"on":true,"seg":[{"id":0,"fx":9},{"id":1,"fx":3}]},"info":{"arch":"esp32"},)"
         R"("effects":["Solid","Blink","Scrolling Text"],"palettes":["Default"]})",
         WledDevice{2, 9, kWledNameLimitEsp32}},
        {"Esp8266", R"({"state":{"seg":[{"fx":0}]},"info":{"arch":"esp8266"},"effects":["Solid"]})",
         WledDevice{kWledScrollingTextId, 0, kWledNameLimitEsp8266}},
        {"Esp32S3", R"({"info":{"arch":"esp32-s3"}})", WledDevice{kWledScrollingTextId, std::nullopt, 64}},
        {"WrongKinds", R"({"state":{"seg":{"fx":1}},"info":{"arch":5},"effects":"Scrolling Text"})", WledDevice{}},
        {"Garbage", "<html>not json</html>", WledDevice{}},
        {"Empty", "", WledDevice{}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pace, ChangesWaitForTheGapFailuresRetryAtItAndQuietMessagesComeBackAfterTheResend) {
  using TP = std::chrono::steady_clock::time_point;
  const Pace pace{500ms, 60s};
  // Set well away from the clock's epoch, so a due time that ignored the last attempt could not
  // match by chance.
  const TP t0 = TP{} + 1000s;
  struct Case {
    const char* name;
    // With the first two flags false, the third alone decides between a resend at t0 + 60s and no
    // further attempt.
    PaceState state;
    // TP::max() means no attempt is due; TP{} lies in the past, so it means at once.
    TP due;
  };
  for (const Case& c : std::vector<Case>{
           {"nothing yet", PaceState{}, TP::max()},
           {"first message at once", PaceState{true, false, false, TP{}}, TP{}},
           {"change waits for the gap", PaceState{true, false, true, t0}, t0 + 500ms},
           {"failure retried at the gap", PaceState{false, true, true, t0}, t0 + 500ms},
           {"shown: sent again after the resend", PaceState{false, false, true, t0}, t0 + 60s},
           {"cleared: nothing more", PaceState{false, false, false, t0}, TP::max()},
       })
    EXPECT_EQ(next_attempt(c.state, pace), c.due) << c.name;
  // The gap is one second divided by the rate: 2 a second gives 500ms, 10 gives 100ms.
  EXPECT_EQ(gap_for(2), std::chrono::steady_clock::duration(500ms));
  EXPECT_EQ(gap_for(10), std::chrono::steady_clock::duration(100ms));
  EXPECT_EQ(gap_for(0), std::chrono::steady_clock::duration(1s));  // a rate is never below 1
}

TEST(ProtocolFit, EachProtocolSpeaksToItsKindsAndLineToAll) {
  struct Case {
    // Empty when no kind of display is set; even a wanted wled then falls back to line.
    std::optional<Kind> kind;
    Protocol wanted, used;
  };
  // The failure message names only the wanted protocol, so rows that share one, such as the three
  // for alpha, are not told apart by it.
  for (const Case& c : std::vector<Case>{
           {Kind::network, Protocol::wled, Protocol::wled},
           {Kind::android, Protocol::awtrix, Protocol::awtrix},
           {Kind::serial, Protocol::alpha, Protocol::alpha},
           {Kind::network, Protocol::alpha, Protocol::alpha},  // a serial-to-network adapter
           {Kind::serial, Protocol::wled, Protocol::line},
           {Kind::serial, Protocol::awtrix, Protocol::line},
           {Kind::android, Protocol::alpha, Protocol::line},
           {std::nullopt, Protocol::wled, Protocol::line},
           {Kind::serial, Protocol::line, Protocol::line},
       })
    EXPECT_EQ(protocol_for(c.kind, c.wanted), c.used) << name_of(c.wanted);
  EXPECT_EQ(protocol_mismatch_line("serial", Protocol::wled),
            "LED protocol wled does not fit a serial display: using line");
}

}  // namespace
}  // namespace orv::led
