// preferences.json: what each member's value gives, what stays of members the
// table does not name, and how the file on disk is kept or replaced.
#include "settings/preferences.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/app_dir.hpp"
#include "util/error.hpp"

namespace orv::settings {
namespace {

// One row of the table: the text to decode, the two values that must come out and the complete
// list of lines reported. An empty `ignored` is an expectation too: the text must be taken without
// any remark.
struct MemberCase {
  const char* name;
  std::string text;
  led::Protocol protocol;
  long long per_second;
  std::vector<std::string> ignored;
};

class PreferenceMembers : public ::testing::TestWithParam<MemberCase> {};

// Decodes the row's text into a Preferences whose rate was set to 7 beforehand. No row expects 7,
// so a row that leaves the rate out, such as Absent with its 2, fails if the decode merely keeps
// the old value. The ignored lines are compared as a whole, so their wording, number and order all
// count.
TEST_P(PreferenceMembers, TakeTheirValueOrTheDefaultWithOneLine) {
  const MemberCase& c = GetParam();
  Preferences p;
  p.led_max_per_second = 7;  // a load starts from the defaults, not from what was there
  KeptMembers kept;
  std::vector<std::string> ignored;
  decode_preferences(c.text, p, kept, ignored);
  EXPECT_EQ(p.led_protocol, c.protocol);
  EXPECT_EQ(p.led_max_per_second, c.per_second);
  EXPECT_EQ(ignored, c.ignored);
}

// Members are judged one by one: in UnknownProtocol the protocol falls back to line while the rate
// of 3 beside it is still taken. The rate's range includes both ends, so 1 and 10 pass while 0 and
// 11 are refused. A number counts as an integer by its value, so 4.0 gives 4 and 2.5 is a wrong
// type. RateHuge does not fit 64 bits and therefore gets a different message from 11. The row
// names become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, PreferenceMembers,
    ::testing::ValuesIn(std::vector<MemberCase>{
        {"Absent", "{}", led::Protocol::line, 2, {}},
        {"Good", R"({"led_protocol": "awtrix", "led_max_per_second": 10})", led::Protocol::awtrix, 10, {}},
        {"LowestRate", R"({"led_protocol": "alpha", "led_max_per_second": 1})", led::Protocol::alpha, 1, {}},
        {"WholeDouble", R"({"led_max_per_second": 4.0})", led::Protocol::line, 4, {}},
        {"UnknownProtocol",
         R"({"led_protocol": "WLED", "led_max_per_second": 3})",
         led::Protocol::line,
         3,
         {R"(Ignoring preference led_protocol: "WLED" is not one of "line" "wled" "awtrix" "alpha"; using the default)"}},
        {"WrongTypes",
         R"({"led_protocol": 1, "led_max_per_second": "5"})",
         led::Protocol::line,
         2,
         {"Ignoring preference led_protocol: expected a string, got an integer; using the default",
          "Ignoring preference led_max_per_second: expected an integer, got a string; using the default"}},
        {"RateAboveRange",
         R"({"led_max_per_second": 11})",
         led::Protocol::line,
         2,
         {"Ignoring preference led_max_per_second: 11 is outside 1 to 10; using the default"}},
        {"RateZero",
         R"({"led_max_per_second": 0})",
         led::Protocol::line,
         2,
         {"Ignoring preference led_max_per_second: 0 is outside 1 to 10; using the default"}},
        {"RateFraction",
         R"({"led_max_per_second": 2.5})",
         led::Protocol::line,
         2,
         {"Ignoring preference led_max_per_second: expected an integer, got a number; using the default"}},
        {"RateHuge",
         R"({"led_max_per_second": 99999999999999999999})",
         led::Protocol::line,
         2,
         {"Ignoring preference led_max_per_second: integer out of range; using the default"}},
        {"NullIsWrong",
         R"({"led_protocol": null})",
         led::Protocol::line,
         2,
         {"Ignoring preference led_protocol: expected a string, got null; using the default"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreferencesText, UnknownMembersAreWrittenBackAsTheyWere) {
  const std::string text =
      R"({"zeta": {"nested": [1, 2.5, "x"]}, "led_protocol": "wled", "alpha_note": "caf\u00e9", "led_max_per_second": 70})";
  Preferences p;
  KeptMembers kept;
  std::vector<std::string> ignored;
  decode_preferences(text, p, kept, ignored);
  ASSERT_EQ(ignored.size(), 1u);  // the refused rate goes back as its default
  EXPECT_EQ(encode_preferences(p, kept),
            "{\n"
            "  \"led_protocol\": \"wled\",\n"
            "  \"led_max_per_second\": 2,\n"
            "  \"zeta\": {\n"
            "    \"nested\": [\n"
            "      1,\n"
            "      2.5,\n"
            "      \"x\"\n"
            "    ]\n"
            "  },\n"
            "  \"alpha_note\": \"caf\xc3\xa9\"\n"
            "}\n");
  // What was written reads back to the same.
  Preferences again;
  KeptMembers kept_again;
  // Comparing `kept_again` as well as `again` shows that the unknown members survive a second
  // pass, not just the two known preferences.
  decode_preferences(encode_preferences(p, kept), again, kept_again, ignored);
  EXPECT_EQ(again, p);
  EXPECT_EQ(kept_again, kept);
}

// A bad member costs only that member and a line in `ignored`, but text that is not exactly one
// JSON object throws. The last case starts with a valid object and is refused for what follows it.
TEST(PreferencesText, WhatIsNoObjectIsRefused) {
  for (const char* text : {"", "[]", "\"wled\"", "{\"led_protocol\": ", "{} {}"}) {
    Preferences p;
    KeptMembers kept;
    std::vector<std::string> ignored;
    EXPECT_THROW(decode_preferences(text, p, kept, ignored), Error) << text;
  }
}

namespace fs = std::filesystem;

// Gives the file's exact bytes. A file that cannot be opened gives an empty text, just as an empty
// file does.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the text
// is on disk before the next line runs. Existing content is replaced.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// GoogleTest builds a new fixture object for each test, so no test sees a file that another one
// wrote.
class PreferencesOnDisk : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path path() const { return dir / "preferences.json"; }
};

// A missing file differs from a file with missing members: the load leaves the caller's 9 alone
// instead of setting the default. The close then writes a file although no preference was changed.
TEST_F(PreferencesOnDisk, NoFileGivesDefaultsAndTheCloseWritesOne) {
  PreferencesFile file(path());
  Preferences p;
  p.led_max_per_second = 9;
  file.load(p);
  EXPECT_EQ(p.led_max_per_second, 9);  // nothing read, nothing changed
  EXPECT_FALSE(fs::exists(path()));
  p = Preferences{};
  file.save_at_close(p);
  EXPECT_EQ(read(path()), "{\n  \"led_protocol\": \"line\",\n  \"led_max_per_second\": 2\n}\n");
}

// Text that makes decode_preferences throw does not make the load throw: the caller gets the
// defaults, which is why the protocol is first set to alpha. An explicit change then outweighs the
// broken text and replaces it.
TEST_F(PreferencesOnDisk, AnUnreadableFileIsKeptUntilAPreferenceChanges) {
  const std::string broken = "{\"led_protocol\": \"wled\",";  // cut short by hand
  write(path(), broken);
  PreferencesFile file(path());
  Preferences p;
  p.led_protocol = led::Protocol::alpha;
  file.load(p);
  EXPECT_EQ(p, Preferences{});
  file.save_at_close(p);
  EXPECT_EQ(read(path()), broken) << "the close must not destroy a file the user may fix";

  p.led_protocol = led::Protocol::awtrix;
  file.changed(p);
  EXPECT_NE(read(path()).find("\"led_protocol\": \"awtrix\""), std::string::npos);
}

// The replacement carries over the mode 0640 and the unknown member, which moves from the front of
// the object to its end.
TEST_F(PreferencesOnDisk, AChangeReplacesTheFileAsAWholeAndKeepsUnknownMembers) {
  write(path(), R"({"later_feature": true, "led_protocol": "wled"})");
  ::chmod(path().c_str(), 0640);
  PreferencesFile file(path());
  Preferences p;
  file.load(p);
  EXPECT_EQ(p.led_protocol, led::Protocol::wled);
  struct stat before {};
  ::stat(path().c_str(), &before);
  p.led_max_per_second = 5;
  file.changed(p);
  struct stat after {};
  ::stat(path().c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino) << "replaced by rename, not rewritten in place";
  // The mask removes the file type bits that st_mode also holds, leaving the permissions.
  EXPECT_EQ(after.st_mode & 0777, 0640u);
  EXPECT_EQ(read(path()),
            "{\n  \"led_protocol\": \"wled\",\n  \"led_max_per_second\": 5,\n  \"later_feature\": true\n}\n");
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(PreferencesOnDisk, AFailedWriteLeavesTheOldFile) {
  write(path(), R"({"led_protocol": "alpha"})");
  PreferencesFile file(path());
  Preferences p;
  file.load(p);
  // A folder in the way of the file: the replacement cannot take its place.
  PreferencesFile blocked(dir / "folder.json");
  fs::create_directory(dir / "folder.json");
  // A file cannot be renamed over a folder, so this save fails. An exception escaping from here
  // would fail the test, so changed() must keep the failure from its caller.
  blocked.changed(p);
  EXPECT_TRUE(fs::is_directory(dir / "folder.json"));
  EXPECT_EQ(read(path()), R"({"led_protocol": "alpha"})");
}

}  // namespace
}  // namespace orv::settings
