// The program among the other clients of its display, and without one.
#include <signal.h>

#include <gtest/gtest.h>

#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

TEST(OtherClients, WhenTheServerGoesTheProgramEnds) {
  Process server({"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
  ASSERT_TRUE(wait_until([&] { return server.out().find('\n') != std::string::npos; }, 10s)) << server.err();
  const std::string display = ":" + server.out().substr(0, server.out().find('\n'));
  TempAppDir app;
  Process ticker({"env", "DISPLAY=" + display, app.exe().string()}, app.path());
  ASSERT_TRUE(ticker.wait_for_output("Starting main loop...", 10s)) << ticker.out() << ticker.err();
  server.kill(SIGTERM);
  // Ended by the lost connection (Xlib's report, status 1), not left running.
  EXPECT_EQ(ticker.wait(5s), 1) << ticker.err();
  EXPECT_NE(ticker.err().find(display), std::string::npos) << ticker.err();
}

}  // namespace
}  // namespace orv::test
