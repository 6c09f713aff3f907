// What only a POSIX file system holds: devices, FIFOs, links that lead
// nowhere. The content queue's readers refuse them, and say so, without
// opening them for reading. (The Windows build runs the other file tests.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "content/queue_file.hpp"
#include "content/rtf.hpp"
#include "support/app_dir.hpp"

namespace orv::content {
namespace {

constexpr ScreenSize kScreen{1920, 1080};

struct Console {
  Console() { testing::internal::CaptureStdout(); }
  std::string lines() { return testing::internal::GetCapturedStdout(); }
};

TEST(ParseRtfFileOnPosix, RefusesDevicesFifosAndLoopsUnopened) {
  test::TempDir dir;
  const auto fifo = dir / "fifo.rtf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto loop = dir / "loop.rtf";
  std::filesystem::create_symlink(loop, loop);
  struct Case {
    std::filesystem::path path;
    RtfFileRead::Outcome outcome;
    const char* error;
  };
  for (const Case& c : {
           Case{"/dev/zero", RtfFileRead::Outcome::Refused, "Not a regular file: '/dev/zero'"},
           Case{fifo, RtfFileRead::Outcome::Refused, "Not a regular file"},
           Case{loop, RtfFileRead::Outcome::Unreadable, "Too many levels of symbolic links"},
       }) {
    RtfFileRead got = parse_rtf_file(c.path, {10, 100});
    EXPECT_EQ(got.outcome, c.outcome) << c.path;
    EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
    EXPECT_FALSE(got.text);
  }
}

// A name that leads nowhere is said, once per read, naming the file once.
TEST(QueueFileOnDisk, LinksThatLeadNowhereAndUnreadableFilesAreSaid) {
  test::TempDir dir;
  const auto path = dir / "content_queue.json";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"loop", [&] { std::filesystem::create_symlink(path, path); }, "Too many levels of symbolic links"},
      {"dangling", [&] { std::filesystem::create_symlink(dir / "gone.json", path); }, "No such file or directory"},
      {"folder", [&] { std::filesystem::create_directory(path); }, "Is a directory"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    c.make();
    Console console;
    EXPECT_EQ(read_queue_file(path, {kScreen, {}, {}}).status, QueueFileRead::Outcome::Failed) << c.name;
    EXPECT_EQ(console.lines(), "Error reading content queue: " + path.string() + ": " + c.reason + "\n") << c.name;
  }
}

}  // namespace
}  // namespace orv::content
