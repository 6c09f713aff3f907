// The text file source, in-process: files chosen through the scripted
// file-open question, the watch's check called directly instead of waiting a
// minute.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "settings/settings_codec.hpp"
#include "support/process.hpp"
#include "support/ticker_fixture.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class TextSourceTest : public TickerTest {
 protected:
  // Writes `content` and gives the file the modification time `when`.
  void put(const fs::path& p, const std::string& content, fs::file_time_type when) {
    write_file(p, content);
    fs::last_write_time(p, when);
  }
  // Chooses `p` in the file-open question.
  void choose(const fs::path& p) {
    questions.files = {p.string()};
    ticker->text_source().load_text_file();
  }
  // Runs the check and returns what it wrote on the console.
  std::string check() {
    ::testing::internal::CaptureStdout();
    ticker->text_source().check_and_reload_file();
    return ::testing::internal::GetCapturedStdout();
  }
  std::string shown() { return itemcget(ticker->strip().text_id(), "-text"); }

  // Whole seconds: file systems keep times more coarsely than the clock
  // (NTFS in steps of 100 ns).
  const fs::file_time_type t0 = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - 24h);
};

TEST_F(TextSourceTest, ChoosingAFileShowsItsTrimmedTextAndStartsTheWatch) {
  TextTicker& t = make_ticker();
  const fs::path file = dir / "news.txt";
  put(file, "\r\n  Breaking\r\nnews \xe3\x80\x80\r\n", t0);

  questions.files = {std::nullopt};  // cancelled
  t.text_source().load_text_file();
  EXPECT_EQ(t.settings().strip.text_content, "WELCOME TO KV-9");
  EXPECT_FALSE(t.settings().text_file.loaded_text_file_path);
  EXPECT_FALSE(t.text_source().auto_reload_active());
  EXPECT_FALSE(t.text_source().beat_pending());
  ASSERT_EQ(questions.asked_files.size(), 1u);
  ASSERT_EQ(questions.asked_files[0].size(), 1u);
  EXPECT_EQ(questions.asked_files[0][0].label, "Text files");
  EXPECT_EQ(questions.asked_files[0][0].patterns, (std::vector<std::string>{"*.txt"}));

  choose(file);
  EXPECT_EQ(t.settings().strip.text_content, "Breaking\nnews");
  EXPECT_EQ(shown(), "Breaking\nnews");
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-text"), "Breaking\nnews");
  EXPECT_EQ(t.settings().text_file.loaded_text_file_path, file.string());
  EXPECT_EQ(t.text_source().last_file_mtime(), t0);
  EXPECT_TRUE(t.text_source().auto_reload_active());
  EXPECT_TRUE(t.text_source().beat_pending());
  EXPECT_TRUE(questions.messages.empty());
}

TEST_F(TextSourceTest, UnreadableOrUndecodableChoicesAreRefusedButACheckTakesInvalidUtf8) {
  TextTicker& t = make_ticker();
  const fs::path watched = dir / "watched.txt", bad = dir / "bad.txt";
  put(watched, "first", t0);
  put(bad, "caf\xe9 au lait", t0 + 1h);
  fs::create_directory(dir / "folder.txt");
  ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  choose(watched);

  struct Refused {
    fs::path path;
    std::string error;  // part of the box's text
  };
  for (const Refused& r : std::vector<Refused>{
           {bad, "0xe9 in position 3"},
           {dir / "folder.txt", "Is a directory"},
           {dir / "missing.txt", "No such file or directory"},
           // Files without an end.
           {"/dev/zero", "Not a regular file: '/dev/zero'"},
           {dir / "pipe.txt", "Not a regular file"},
       }) {
    questions.messages.clear();
    choose(r.path);
    ASSERT_EQ(questions.messages.size(), 1u) << r.path;
    const auto& box = questions.messages[0];
    EXPECT_EQ(box.kind, MessageKind::Error);
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text.rfind("Failed to load text file: ", 0), 0u) << box.text;
    EXPECT_NE(box.text.find(r.error), std::string::npos) << box.text;
    // Every field as it was; the watch goes on watching the first file.
    EXPECT_EQ(t.settings().strip.text_content, "first");
    EXPECT_EQ(t.settings().text_file.loaded_text_file_path, watched.string());
    EXPECT_EQ(t.text_source().last_file_mtime(), t0);
    EXPECT_TRUE(t.text_source().auto_reload_active());
  }

  // The same bytes, written into the watched file, are taken without them.
  put(watched, "caf\xe9 au lait\r\n", t0 + 1s);
  EXPECT_EQ(check(), "");
  EXPECT_EQ(t.settings().strip.text_content, "caf au lait");
  EXPECT_EQ(shown(), "caf au lait");
}

TEST_F(TextSourceTest, OnlyTheModificationTimeDecidesAndAnyDifferenceCounts) {
  TextTicker& t = make_ticker();
  const fs::path file = dir / "news.txt";
  put(file, "one", t0);
  choose(file);

  // Equal times: new content is not read.
  put(file, "two", t0);
  check();
  EXPECT_EQ(t.settings().strip.text_content, "one");

  // An older copy put back is a change.
  put(file, "older", t0 - 1h);
  check();
  EXPECT_EQ(t.settings().strip.text_content, "older");
  EXPECT_EQ(t.text_source().last_file_mtime(), t0 - 1h);

  // The same content with a time one nanosecond later is applied again.
  t.settings().strip.text_content = "scribbled";
  fs::last_write_time(file, t0 - 1h + 1ns);
  check();
  EXPECT_EQ(t.settings().strip.text_content, "older");
  EXPECT_EQ(shown(), "older");
  EXPECT_EQ(t.text_source().last_file_mtime(), t0 - 1h + 1ns);
}

// A followed log that is rotated: deleted (or moved away) and created again.
// While it is gone the strip keeps its text and the watch its beat; the file
// that comes back is read at the next check, even with the very time the old
// one had (a copy that kept its time).
TEST_F(TextSourceTest, ADeletedFileIsFollowedAgainWhenItComesBack) {
  TextTicker& t = make_ticker();
  const fs::path file = dir / "app.log";
  put(file, "first", t0);
  choose(file);

  fs::rename(file, dir / "app.log.1");
  for (int beat = 0; beat < 2; ++beat) {
    ::testing::internal::CaptureStdout();
    t.text_source().schedule_auto_reload();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(t.text_source().auto_reload_active());
    EXPECT_TRUE(t.text_source().beat_pending());
  }
  EXPECT_EQ(t.settings().strip.text_content, "first");
  EXPECT_EQ(t.settings().text_file.loaded_text_file_path, file.string());
  EXPECT_TRUE(questions.messages.empty());

  put(file, "second", t0);
  EXPECT_EQ(check(), "");
  EXPECT_EQ(t.settings().strip.text_content, "second");
  EXPECT_EQ(shown(), "second");
  EXPECT_EQ(t.text_source().last_file_mtime(), t0);

  // Rotated between two checks: the new file's time differs.
  fs::remove(file);
  put(file, "third", t0 + 1h);
  check();
  EXPECT_EQ(t.settings().strip.text_content, "third");
  EXPECT_TRUE(questions.messages.empty());
}

TEST_F(TextSourceTest, ASecondFileSwitchesTheRunningWatch) {
  TextTicker& t = make_ticker();
  const fs::path a = dir / "a.txt", b = dir / "b.txt";
  put(a, "A", t0);
  put(b, "B", t0);
  choose(a);
  choose(b);
  EXPECT_EQ(t.settings().strip.text_content, "B");
  EXPECT_EQ(t.settings().text_file.loaded_text_file_path, b.string());
  EXPECT_TRUE(t.text_source().auto_reload_active());
  EXPECT_TRUE(t.text_source().beat_pending());

  put(a, "A2", t0 + 1h);
  check();
  EXPECT_EQ(t.settings().strip.text_content, "B");
  put(b, "B2", t0 + 1h);
  check();
  EXPECT_EQ(t.settings().strip.text_content, "B2");
}

TEST_F(TextSourceTest, AFileThatCannotBeReadAtACheckIsRetriedAtTheNext) {
  TextTicker& t = make_ticker();
  const fs::path file = dir / "news.txt";
  put(file, "one", t0);
  choose(file);

  // Something that exists but cannot be read as a file (works as root too).
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(check(), "");
  EXPECT_EQ(t.settings().strip.text_content, "one");
  EXPECT_EQ(t.text_source().last_file_mtime(), t0);
  EXPECT_TRUE(t.text_source().auto_reload_active());

  fs::remove(file);
  put(file, "two", t0 + 1h);
  check();
  EXPECT_EQ(t.settings().strip.text_content, "two");
  EXPECT_EQ(t.text_source().last_file_mtime(), t0 + 1h);
}

TEST_F(TextSourceTest, FailuresInApplyingTheTextAreReportedAndTheWatchGoesOn) {
  TextTicker& t = make_ticker();
  const fs::path file = dir / "news.txt";
  put(file, "one", t0);
  // A colour the toolkit refuses makes update_text fail.
  t.settings().strip.text_color = "no-such-colour";

  choose(file);
  ASSERT_EQ(questions.messages.size(), 1u);
  EXPECT_EQ(questions.messages[0].title, "Error");
  EXPECT_EQ(questions.messages[0].text, "Failed to load text file: unknown color name \"no-such-colour\"");
  EXPECT_EQ(t.settings().strip.text_content, "one");
  EXPECT_TRUE(t.text_source().auto_reload_active());

  put(file, "two", t0 + 1h);
  EXPECT_EQ(check(), "Auto-reload error (silent): unknown color name \"no-such-colour\"\n");
  EXPECT_EQ(t.settings().strip.text_content, "two");
  EXPECT_EQ(t.text_source().last_file_mtime(), t0 + 1h);
  EXPECT_TRUE(t.text_source().auto_reload_active());
}

TEST_F(TextSourceTest, AWhiteSpaceFileGivesAnEmptyTextAndTheStripScrollsOn) {
  TextTicker& t = make_ticker();
  const fs::path file = dir / "blank.txt";
  put(file, " \r\n\t\xe3\x80\x80\xc2\xa0\r", t0);
  choose(file);
  EXPECT_TRUE(questions.messages.empty());
  EXPECT_EQ(t.settings().strip.text_content, "");
  EXPECT_EQ(shown(), "");
  const double x = coords(t.strip().text_id())[0];
  ASSERT_TRUE(pump_until([&] { return coords(t.strip().text_id())[0] < x - 2; }));
}

TEST_F(TextSourceTest, AfterARestartTheSavedTextShowsUntilTheFileChanges) {
  const fs::path file = dir / "news.txt";
  put(file, "file text", t0);
  const std::string settings =
      "{\"text_content\": \"saved text\", \"loaded_text_file_path\": " + settings::quote(file.string()) + "}";
  TextTicker& t = make_ticker(settings);
  EXPECT_TRUE(t.text_source().auto_reload_active());
  EXPECT_EQ(t.text_source().last_file_mtime(), t0);
  EXPECT_TRUE(t.text_source().beat_pending());
  EXPECT_EQ(shown(), "saved text");

  // The first beat comes after two seconds and finds the file unchanged.
  pump(TextSource::kResumeDelayMs + 300);
  EXPECT_EQ(shown(), "saved text");
  EXPECT_TRUE(t.text_source().auto_reload_active());
  EXPECT_TRUE(t.text_source().beat_pending());  // the next minute's

  put(file, "edited", t0 + 1s);
  check();
  EXPECT_EQ(t.settings().strip.text_content, "edited");
  EXPECT_EQ(shown(), "edited");
}

TEST_F(TextSourceTest, TheFirstBeatAfterARestartComesAfterTwoSeconds) {
  const fs::path file = dir / "news.txt";
  put(file, "file text", t0);
  TextTicker& t = make_ticker("{\"loaded_text_file_path\": " + settings::quote(file.string()) + "}");
  fs::remove(file);  // the beat will find it missing and forget its time
  pump(TextSource::kResumeDelayMs - 500);
  EXPECT_EQ(t.text_source().last_file_mtime(), t0);
  ASSERT_TRUE(pump_until([&] { return !t.text_source().last_file_mtime(); }, 1500));
  EXPECT_TRUE(t.text_source().auto_reload_active());
  EXPECT_TRUE(t.text_source().beat_pending());  // the next minute's
}

// A followed file that is gone at start is followed all the same: it shows
// once it appears.
TEST_F(TextSourceTest, AFileGoneAtARestartIsReadWhenItAppears) {
  const fs::path file = dir / "app.log";
  TextTicker& t = make_ticker(
      "{\"text_content\": \"saved text\", \"loaded_text_file_path\": " + settings::quote(file.string()) + "}");
  EXPECT_TRUE(t.text_source().auto_reload_active());
  EXPECT_TRUE(t.text_source().beat_pending());
  EXPECT_FALSE(t.text_source().last_file_mtime());
  EXPECT_EQ(check(), "");
  EXPECT_EQ(shown(), "saved text");

  put(file, "rotated in", t0);
  check();
  EXPECT_EQ(shown(), "rotated in");
  EXPECT_EQ(t.settings().text_file.loaded_text_file_path, file.string());
}

TEST_F(TextSourceTest, AFiftyMegabyteFileLoadsWhole) {
  TextTicker& t = make_ticker();
  const fs::path file = dir / "big.txt";
  const std::string line = "Line of a large Windows text file, numbered and long enough.\r\n";
  const size_t lines = size_t{50} * 1024 * 1024 / line.size() + 1;
  {
    std::ofstream out(file, std::ios::binary);
    for (size_t i = 0; i < lines; ++i) out << line;
  }
  choose(file);
  EXPECT_TRUE(questions.messages.empty());
  // Each CRLF became LF; the last one was trimmed.
  EXPECT_EQ(t.settings().strip.text_content.size(), lines * (line.size() - 1) - 1);
  EXPECT_EQ(t.settings().strip.text_content.substr(0, 10), "Line of a ");
  // The strip shows it whole: the text's box holds every line (its items
  // hold the part around the strip), once it is measured, in slices between
  // the strip's ticks.
  const int line_height = tk->call({"font", "metrics", itemcget(t.strip().text_id(), "-font"), "-linespace"}).as_int();
  const auto all_lines = [&] {
    const std::vector<int> b = t.strip().text_box();
    return b.size() == 4 && b[3] - b[1] == static_cast<int>(lines) * line_height;
  };
  EXPECT_TRUE(pump_until(all_lines, 20000));
  const std::vector<int> box = t.strip().text_box();
  ASSERT_EQ(box.size(), 4u);
  EXPECT_EQ(box[3] - box[1], static_cast<int>(lines) * line_height);
}

}  // namespace
}  // namespace orv::test
