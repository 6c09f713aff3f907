#include "settings/atomic_file.hpp"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

#include "settings/settings_codec.hpp"
#include "settings/settings_store.hpp"
#include "support/app_dir.hpp"
#include "support/process.hpp"
#include "support/wait.hpp"
#include "util/error.hpp"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The temporary files a save leaves while it runs, anywhere below `dir`.
std::vector<fs::path> temporaries_below(const fs::path& dir) {
  std::vector<fs::path> found;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(e.path());
  }
  return found;
}

// The user whom permissions bind: "nobody" when the tests run as root (who
// passes every permission check), else the user running them.
uid_t bound_uid() {
  if (geteuid() != 0) return geteuid();
  const passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}
gid_t bound_gid() {
  if (geteuid() != 0) return getegid();
  const passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_gid : 65534;
}

// Runs `body` in a child process as bound_uid(); what it returns (an empty
// text for success) comes back.
std::string as_bound_user(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string result;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(bound_gid()) != 0 || setuid(bound_uid()) != 0)) {
      result = "cannot drop privileges";
    } else {
      try {
        result = body();
      } catch (const std::exception& e) {
        result = std::string("threw: ") + e.what();
      }
    }
    (void)!write(fds[1], result.data(), result.size());
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return out;
}

// A writer killed at any moment leaves the old file or the new one.
TEST(ReplaceFile, AKillAtAnyMomentLeavesOneWholeVersion) {
  TempDir dir;
  const auto path = dir / "settings.txt";
  // Large enough that a write takes a while.
  const std::string a(200000, 'a'), b(300000, 'b');
  settings::replace_file(path, a);
  std::mt19937 rng(42);
  // Up to 20 ms: a sanitizer build starts its forked child slowly.
  std::uniform_int_distribution<int> delay_us(0, 20000);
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
    // The kill lands somewhere in the child's replacements.
    let_time_pass(std::chrono::microseconds(delay_us(rng)));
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

TEST(ReplaceFile, KeepsTheModeAndTheOwnerOfTheFileItReplaces) {
  TempDir dir;
  const auto path = dir / "settings.txt";
  write_file(path, "old");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Root saving another user's file leaves it theirs.
  ASSERT_EQ(chown(path.c_str(), bound_uid(), bound_gid()), 0);
  settings::replace_file(path, "new");
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, bound_uid());
  EXPECT_EQ(st.st_gid, bound_gid());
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

// A link is written through: the file it names is replaced, the link stays.
TEST(ReplaceFile, WritesThroughSymbolicLinks) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link (below the folder) -> what it says
    std::string target;                                      // the file written in the end
    bool exists = true;
  };
  for (const Case& c : std::vector<Case>{
           {"beside", {{"settings.txt", "real.txt"}}, "real.txt"},
           {"absolute, into another folder", {{"settings.txt", "@/other/real.txt"}}, "other/real.txt"},
           {"a chain", {{"settings.txt", "a.lnk"}, {"a.lnk", "other/real.txt"}}, "other/real.txt"},
           // A relative link is read from the folder that holds it.
           {"relative to its own folder",
            {{"settings.txt", "other/b.lnk"}, {"other/b.lnk", "real.txt"}},
            "other/real.txt"},
           {"dangling", {{"settings.txt", "other/new.txt"}}, "other/new.txt", false},
       }) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir / "other");
    if (c.exists) {
      write_file(dir / c.target, "old");
      fs::permissions(dir / c.target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    for (const auto& [link, to] : c.links) {
      const std::string where = to[0] == '@' ? (dir.path().string() + to.substr(1)) : to;
      fs::create_symlink(where, dir / link);
    }
    settings::replace_file(dir / "settings.txt", "new");
    EXPECT_EQ(read_file(dir / c.target), "new");
    for (const auto& [link, to] : c.links) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.target)));
    if (c.exists) {
      EXPECT_EQ(fs::status(dir / c.target).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    EXPECT_THAT(temporaries_below(dir.path()), ::testing::IsEmpty());
  }
}

// A link to /dev/null (settings nobody wants kept) is written through to the
// device; nothing is put beside /dev/null and the device stays a device.
TEST(ReplaceFile, ADeviceIsWrittenToNeverReplaced) {
  TempDir dir;
  fs::create_symlink("/dev/null", dir / "settings.txt");
  settings::replace_file(dir / "settings.txt", "new");
  EXPECT_TRUE(fs::is_symlink(dir / "settings.txt"));
  EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
  EXPECT_THAT(temporaries_below(dir.path()), ::testing::IsEmpty());
  for (auto& e : fs::directory_iterator("/dev")) {
    EXPECT_EQ(e.path().filename().string().rfind("null.tmp-", 0), std::string::npos) << e.path();
  }
}

// A FIFO is never replaced by a file and never waited on: without a reader the
// save fails at once, and the FIFO stays, as it was, with nothing beside it.
TEST(ReplaceFile, AFifoWithoutAReaderFailsWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "settings.txt").c_str(), 0600), 0);
  EXPECT_THROW(settings::replace_file(dir / "settings.txt", "new"), Error);
  EXPECT_TRUE(fs::is_fifo(dir / "settings.txt"));
  EXPECT_THAT(temporaries_below(dir.path()), ::testing::IsEmpty());
}

TEST(ReplaceFile, ALinkLoopFailsAndChangesNothing) {
  TempDir dir;
  fs::create_symlink("b.lnk", dir / "settings.txt");
  fs::create_symlink("settings.txt", dir / "b.lnk");
  try {
    settings::replace_file(dir / "settings.txt", "new");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("Too many levels of symbolic links"));
  }
  EXPECT_TRUE(fs::is_symlink(dir / "settings.txt"));
  EXPECT_THAT(temporaries_below(dir.path()), ::testing::IsEmpty());
}

// The save does what a plain write would, no less, and never loses the old
// file: a read-only file stays as it is and the save fails as the write
// would; a writable file in a folder that may not be written is not cut and
// rewritten in place (a full disk or a kill halfway would leave a damaged
// file), so the save fails and the file stays whole.
TEST(ReplaceFile, NeverDoesLessThanAPlainWrite) {
  struct Case {
    const char* name;
    bool file_exists;
    fs::perms file_mode;
    fs::perms folder_mode;
    const char* outcome;  // "" (saved) or the start of the failure
  };
  const auto r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto rw = r | fs::perms::owner_write;
  const auto rx = r | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  const auto rwx = rx | fs::perms::owner_write;
  for (const Case& c : std::vector<Case>{
           {"writable file, writable folder", true, rw, rwx, ""},
           {"read-only file, writable folder", true, r, rwx, "threw: cannot write"},
           {"writable file, read-only folder", true, rw, rx, "threw: cannot write"},
           {"read-only file, read-only folder", true, r, rx, "threw: cannot write"},
           {"no file, read-only folder", false, rw, rx, "threw: cannot write"},
       }) {
    SCOPED_TRACE(c.name);
    TempDir top;
    const fs::path folder = top / "app", path = folder / "settings.txt";
    fs::create_directory(folder);
    fs::permissions(top.path(), rx);  // the bound user passes through
    if (c.file_exists) write_file(path, "old settings");
    ASSERT_EQ(chown(folder.c_str(), bound_uid(), bound_gid()), 0);
    if (c.file_exists) {
      ASSERT_EQ(chown(path.c_str(), bound_uid(), bound_gid()), 0);
      fs::permissions(path, c.file_mode);
    }
    fs::permissions(folder, c.folder_mode);
    struct stat before {};
    ::stat(path.c_str(), &before);

    const std::string result = as_bound_user([&] {
      settings::replace_file(path, "new settings");
      return std::string();
    });
    fs::permissions(folder, rwx);

    if (*c.outcome == '\0') {
      EXPECT_EQ(result, "");
      EXPECT_EQ(read_file(path), "new settings");
    } else {
      EXPECT_EQ(result.rfind(c.outcome, 0), 0u) << result;
      EXPECT_THAT(result, HasSubstr("Permission denied"));
      EXPECT_EQ(fs::exists(path), c.file_exists);
      if (c.file_exists) {
        EXPECT_EQ(read_file(path), "old settings");
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
      }
    }
    if (c.file_exists) {
      struct stat after {};
      ASSERT_EQ(::stat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
    }
    EXPECT_THAT(temporaries_below(folder), ::testing::IsEmpty());
  }
}

// Each step of a save, where a test fails it or ends the process.
struct StepCase {
  settings::ReplaceStep step;
  const char* name;
  bool replaced;  // the rename has happened when the step runs
};
const StepCase kSteps[] = {
    {settings::ReplaceStep::create_temporary, "create_temporary", false},
    {settings::ReplaceStep::write, "write", false},
    {settings::ReplaceStep::flush, "flush", false},
    {settings::ReplaceStep::rename, "rename", false},
    {settings::ReplaceStep::sync_folder, "sync_folder", true},
};

class SaveStep : public ::testing::TestWithParam<StepCase> {
 protected:
  void SetUp() override {
    old_settings.strip.scroll_speed = 25;
    new_settings.strip.scroll_speed = 3;
    new_settings.strip.text_content = std::string(100000, 'n');  // a write that takes a while
    settings::save_file(path, old_settings);
  }
  void TearDown() override { settings::set_replace_hook({}); }

  TempDir dir;
  const fs::path path = dir / "settings.txt";
  Settings old_settings, new_settings;
};

// A full disk (or any failing step) before the rename leaves the old settings
// whole and nothing beside them; the failure names the file and the reason.
// After the rename the new file stands: a later failure is not the save's.
TEST_P(SaveStep, AFailingStepKeepsTheOldFileWhole) {
  settings::set_replace_hook([step = GetParam().step](settings::ReplaceStep s) { return s == step ? ENOSPC : 0; });
  if (GetParam().replaced) {
    EXPECT_NO_THROW(settings::save_file(path, new_settings));
    EXPECT_EQ(read_file(path), settings::encode(new_settings));
  } else {
    try {
      settings::save_file(path, new_settings);
      ADD_FAILURE() << "the save did not fail";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(path.string()));
      EXPECT_THAT(e.what(), HasSubstr("No space left on device"));
    }
    EXPECT_EQ(read_file(path), settings::encode(old_settings));
  }
  EXPECT_THAT(temporaries_below(dir.path()), ::testing::IsEmpty());
}

// A process killed between two steps of its save leaves settings that the
// next start reads: the old ones until the rename, the new ones from then on.
TEST_P(SaveStep, ACrashBeforeAStepLeavesSettingsTheNextStartReads) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    settings::set_replace_hook([step = GetParam().step](settings::ReplaceStep s) {
      if (s == step) _exit(7);
      return 0;
    });
    settings::save_file(path, new_settings);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "the crash point was not reached";

  Settings loaded;
  ASSERT_NO_THROW(settings::load_file(path, loaded));
  EXPECT_EQ(loaded.strip.scroll_speed, GetParam().replaced ? 3 : 25);
  // The start removed what the killed save left beside the file.
  EXPECT_THAT(temporaries_below(dir.path()), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveStep, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::test
