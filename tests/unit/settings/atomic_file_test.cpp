#include "settings/atomic_file.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "support/app_dir.hpp"
#include "support/process.hpp"
#include "util/error.hpp"

namespace orv::test {
namespace {

// A writer killed at any moment leaves the old file or the new one.
TEST(ReplaceFile, AKillAtAnyMomentLeavesOneWholeVersion) {
  TempDir dir;
  const auto path = dir / "settings.txt";
  // Large enough that a write takes a while.
  const std::string a(200000, 'a'), b(300000, 'b');
  settings::replace_file(path, a);
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> delay_us(0, 4000);
  int kills_mid_write = 0;
  for (int round = 0; round < 150; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        settings::replace_file(path, b);
        settings::replace_file(path, a);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    kill(child, SIGKILL);
    int st;
    waitpid(child, &st, 0);
    std::string now = read_file(path);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    // A kill between mkstemp and rename leaves a temporary file; count them.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
      if (e.path() != path) {
        ++kills_mid_write;
        std::filesystem::remove(e.path());
      }
    }
  }
  // The kills did land inside writes, so the test saw what it is about.
  EXPECT_GT(kills_mid_write, 0);
}

TEST(ReplaceFile, KeepsTheModeOfTheFileItReplaces) {
  TempDir dir;
  const auto path = dir / "settings.txt";
  write_file(path, "old");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  settings::replace_file(path, "new");
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(ReplaceFile, AFullDiskFailsCleanly) {
  TinyTmpfs disk;
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const auto path = disk.path() / "settings.txt";
  write_file(path, "old content");
  disk.fill();
  EXPECT_THROW(settings::replace_file(path, std::string(100000, 'x')), Error);
  EXPECT_EQ(read_file(path), "old content");
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(disk.path())) ++files;
  EXPECT_EQ(files, 3);  // the settings file and the two fillers
}

}  // namespace
}  // namespace orv::test
