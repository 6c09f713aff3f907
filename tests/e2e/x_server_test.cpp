// The program among the other clients of its display, and without one.
#include <signal.h>

#include <gtest/gtest.h>

#include "settings/settings_codec.hpp"
#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

// Another Tk program on the display tries every registered application, and
// "tk" (the name the program would have), with a script that would leave a
// folder behind.
constexpr const char* kSender = R"(wm withdraw .
set marker [lindex $argv 0]
set names [winfo interps]
puts "registered besides me: [expr {[llength $names] - 1}]"
foreach name [lsort -unique [concat $names [list tk]]] {
  if {$name eq [tk appname]} continue
  set failed [catch {send $name [list file mkdir $marker]} result]
  puts "send to $name: failed $failed: $result"
}
exit
)";

TEST(OtherClients, ASendFromAnotherTkProgramRunsNothing) {
  RunningTicker t;
  const auto script = t.app.path() / "sender.tcl";
  const auto marker = t.app.path() / "sent";
  write_file(script, kSender);
  RunResult r = run({"wish8.6", script.string(), marker.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("registered besides me: 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("send to tk: failed 1: no application named \"tk\""), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(marker)) << r.out;
  EXPECT_TRUE(t.proc->running());
}

// The settings are saved first (the file needs no display), then the program
// ends with status 0. The saved form differs from the file it started with
// (the unknown key goes), so the save shows.
TEST(OtherClients, WhenTheServerGoesTheProgramSavesAndEnds) {
  Process server({"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
  ASSERT_TRUE(wait_until([&] { return server.out().find('\n') != std::string::npos; }, 10s)) << server.err();
  const std::string display = ":" + server.out().substr(0, server.out().find('\n'));
  TempAppDir app;
  app.write_settings(R"({"scroll_speed": 33, "unknown": 1})");
  Process ticker({"env", "DISPLAY=" + display, app.exe().string()}, app.path());
  ASSERT_TRUE(ticker.wait_for_output("Starting main loop...", 10s)) << ticker.out() << ticker.err();
  server.kill(SIGTERM);
  // Ended by the lost connection, not left running; Xlib's words for it.
  EXPECT_EQ(ticker.wait(10s), 0) << ticker.err();
  EXPECT_NE(ticker.err().find("X connection to " + display + " broken"), std::string::npos) << ticker.err();
  Settings s;
  s.strip.scroll_speed = 33;
  EXPECT_EQ(app.read_settings(), settings::encode(s));
}

}  // namespace
}  // namespace orv::test
