// Faults around the settings file, with the real program.
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "settings/settings_codec.hpp"
#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

// The console's line, and the same text in an "Error" box for the user who
// pressed Escape; closing the box ends the program.
TEST(Faults, AFullDiskReportsKeepsTheOldFileAndStillCloses) {
  ensure_display();
  // Room for the program and its modules (large in sanitizer builds), and a little more.
  const auto needed = std::filesystem::file_size(ORVANTA_EXE) + std::filesystem::file_size(ORVANTA_IMAGES_LIB) +
                      std::filesystem::file_size(ORVANTA_HTTP_LIB);
  TinyTmpfs disk(static_cast<int>(needed / 1024) + 2048);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const auto dir = disk.path();
  copy_program_into(dir);
  const std::string old = R"({"font_size": 30, "text_content": "old file"})";
  write_file(dir / "settings.txt", old);
  disk.fill();

  Process proc({(dir / "orvanta").string()}, dir);
  ASSERT_TRUE(proc.wait_for_output("Starting main loop...", 10s)) << proc.out() << proc.err();
  ASSERT_TRUE(wait_for_window("Text Ticker"));
  click_strip_and_escape();
  ASSERT_TRUE(close_error_box()) << "no box: " << proc.out();
  ASSERT_EQ(proc.wait(5s), 0);
  EXPECT_NE(proc.out().find("Error saving settings: "), std::string::npos) << proc.out();
  EXPECT_EQ(read_file(dir / "settings.txt"), old);
}

// The save never does less than a plain write would, and never destroys the
// old file. The program runs as a user whom permissions bind ("nobody" when
// the tests run as root): a read-only settings.txt in a writable folder stays
// as it is and the console says why; so does a writable one in a folder that
// may not be written, which could only be cut and rewritten in place.
TEST(Faults, TheSaveDoesWhatAPlainWriteWould) {
  ensure_display();
  namespace fs = std::filesystem;
  const passwd* nobody = getpwnam("nobody");
  ASSERT_TRUE(nobody);
  const uid_t uid = geteuid() == 0 ? nobody->pw_uid : geteuid();
  const gid_t gid = geteuid() == 0 ? nobody->pw_gid : getegid();
  const auto r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto rx = r | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  struct Case {
    const char* name;
    fs::perms file_mode, folder_mode;
    bool saved;
  };
  for (const Case& c : {Case{"read-only file, writable folder", r, rx | fs::perms::owner_write, false},
                        Case{"writable file, read-only folder", r | fs::perms::owner_write, rx, false}}) {
    SCOPED_TRACE(c.name);
    TempAppDir app;
    const std::string old = R"({"font_size": 30, "text_content": "old file"})";
    app.write_settings(old);
    ASSERT_EQ(chown(app.path().c_str(), uid, gid), 0);
    ASSERT_EQ(chown(app.settings_path().c_str(), uid, gid), 0);
    fs::permissions(app.settings_path(), c.file_mode);
    fs::permissions(app.path(), c.folder_mode);
    std::vector<std::string> argv{app.exe().string()};
    if (geteuid() == 0) {
      argv.insert(argv.begin(),
                  {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups"});
    }
    Process proc(argv, app.path());
    ASSERT_TRUE(proc.wait_for_output("Starting main loop...", 10s)) << proc.out() << proc.err();
    ASSERT_TRUE(wait_for_window("Text Ticker"));
    click_strip_and_escape();
    if (!c.saved) {
      EXPECT_TRUE(close_error_box()) << "no box: " << proc.out();
    }
    ASSERT_EQ(proc.wait(5s), 0);
    fs::permissions(app.path(), rx | fs::perms::owner_write);
    if (c.saved) {
      Settings s;
      s.strip.font_size = 30;
      s.strip.text_content = "old file";
      EXPECT_EQ(app.read_settings(), settings::encode(s));
      EXPECT_EQ(proc.out().find("Error saving settings"), std::string::npos) << proc.out();
    } else {
      EXPECT_NE(proc.out().find("Error saving settings: cannot write " + app.settings_path().string() +
                                ": Permission denied"),
                std::string::npos)
          << proc.out();
      EXPECT_EQ(app.read_settings(), old);
      EXPECT_EQ(fs::status(app.settings_path()).permissions() & fs::perms::all, c.file_mode);
    }
  }
}

TEST(Faults, AKillDuringTheSaveLeavesTheOldOrTheNewFile) {
  // The saved form of this file differs from it (the unknown key goes), so
  // both versions can be told apart.
  const std::string old = R"({"text_content": "kill test", "unknown": true})";
  Settings s;
  s.strip.text_content = "kill test";
  const std::string saved = settings::encode(s);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> delay_ms(0, 12);
  for (int round = 0; round < 12; ++round) {
    RunningTicker t(old);
    click(400, 30);
    ASSERT_TRUE(wait_for_strip_focus());
    press_key("Escape");
    let_time_pass(std::chrono::milliseconds(delay_ms(rng)));  // the kill lands somewhere in the save
    t.proc->kill(SIGKILL);
    t.wait_exit();
    std::string now = t.app.read_settings();
    ASSERT_TRUE(now == old || now == saved) << "round " << round << ": " << now;
  }
}

}  // namespace
}  // namespace orv::test
