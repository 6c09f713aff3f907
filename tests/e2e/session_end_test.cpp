// The end of a session with the built program: the signals that ask it to end.
#include <signal.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

constexpr int kSetScrollSpeed = 9;  // the context menu's entry

// Sets the scroll speed through the menu and its prompt, as a user does.
void set_scroll_speed(const std::string& speed) {
  click(200, 30, 3);
  ASSERT_TRUE(wait_for_menu("menu", 5s)) << "the menu did not open";
  click(240, 30 + menu_layout(".menu").center_y[kSetScrollSpeed]);
  ASSERT_TRUE(wait_for_focus("Scroll Speed")) << "the prompt did not take the keyboard focus";
  type_text(speed);  // replaces the selected initial value
  press_key("Return");
  ASSERT_TRUE(wait_until([] { return !window_mapped("Scroll Speed"); }, 3s));
}

struct SignalCase {
  int signo;
  const char* name;
};

class SessionEnd : public ::testing::TestWithParam<SignalCase> {};

// A logout or shutdown (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C
// (SIGINT) save what the user changed and end with status 0.
TEST_P(SessionEnd, ASignalSavesTheChangesAndEndsWithStatusZero) {
  RunningTicker t(R"({"scroll_speed": 10, "unknown": 1})");
  ASSERT_NO_FATAL_FAILURE(set_scroll_speed("42"));
  t.proc->kill(GetParam().signo);
  EXPECT_EQ(t.wait_exit(10000), 0) << t.proc->out() << t.proc->err();
  EXPECT_EQ(nlohmann::json::parse(t.app.read_settings())["scroll_speed"], 42);
  EXPECT_EQ(t.proc->out().find("Error"), std::string::npos) << t.proc->out();
}

// A signal while a dialog waits for its answer (its own event loop runs)
// ends the program as well, with what was changed before.
TEST(SessionEndInADialog, ASignalWhileAPromptWaitsSavesAndEnds) {
  RunningTicker t(R"({"scroll_speed": 10})");
  ASSERT_NO_FATAL_FAILURE(set_scroll_speed("42"));
  click(200, 30, 3);
  ASSERT_TRUE(wait_for_menu("menu", 5s)) << "the menu did not open";
  click(240, 30 + menu_layout(".menu").center_y[kSetScrollSpeed]);
  ASSERT_TRUE(wait_for_window("Scroll Speed"));
  t.proc->kill(SIGTERM);
  EXPECT_EQ(t.wait_exit(10000), 0) << t.proc->out() << t.proc->err();
  EXPECT_EQ(nlohmann::json::parse(t.app.read_settings())["scroll_speed"], 42);
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEnd,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, "SIGHUP"},
                                           SignalCase{SIGINT, "SIGINT"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::test
