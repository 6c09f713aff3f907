// Faults around the settings file, with the real program.
#include <signal.h>

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "settings/settings_codec.hpp"
#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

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
  ASSERT_EQ(proc.wait(5s), 0);
  EXPECT_NE(proc.out().find("Error saving settings: "), std::string::npos) << proc.out();
  EXPECT_EQ(read_file(dir / "settings.txt"), old);
}

TEST(Faults, AKillDuringTheSaveLeavesTheOldOrTheNewFile) {
  // The saved form of this file differs from it (the unknown key goes), so
  // both versions can be told apart.
  const std::string old = R"({"text_content": "kill test", "unknown": true})";
  Settings s;
  s.text_content = "kill test";
  const std::string saved = settings::encode(s);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> delay_ms(0, 12);
  for (int round = 0; round < 12; ++round) {
    RunningTicker t(old);
    click(400, 30);
    std::this_thread::sleep_for(120ms);
    press_key("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng)));
    t.proc->kill(SIGKILL);
    t.wait_exit();
    std::string now = t.app.read_settings();
    ASSERT_TRUE(now == old || now == saved) << "round " << round << ": " << now;
  }
}

}  // namespace
}  // namespace orv::test
