// `make run` on a machine without a display: scripts/run starts a virtual
// display and the ticker on it. However it ends (Ctrl+C, a signal, Escape, a
// start that hands over to a running ticker) the ticker stops before the
// display, nothing is left behind, nothing is said on the error stream, and the
// status is 0.
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

const std::string kScript = std::string(ORVANTA_SOURCE_DIR) + "/scripts/run";
const std::string kRunning = "Orvanta is running (Ctrl+C to stop).";
const std::string kAlreadyRunning = "Orvanta is already running on this machine";

bool alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

// The command line of `pid`, its arguments joined by blanks.
// Empty when the process is gone (reading its file then fails with ESRCH).
std::string cmdline_of(pid_t pid) {
  std::string line;
  try {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    line.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return {};
  }
  std::replace(line.begin(), line.end(), '\0', ' ');
  return line;
}

// The children of `pid` whose command line holds `what` (its Xvfb, its
// ticker, the script under a shell).
std::vector<pid_t> children_running(pid_t pid, const std::string& what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> out;
  for (pid_t child; in >> child;) {
    if (cmdline_of(child).find(what) != std::string::npos) out.push_back(child);
  }
  return out;
}

// Waits for a child of `pid` as children_running finds it and gives it, or 0.
// With `as_program`, the child's command line must begin with `what`: the
// script's own subshells carry the ticker's path among their arguments for a
// moment before they exec or end.
pid_t wait_for_child(pid_t pid, const std::string& what, std::chrono::milliseconds timeout, bool as_program = false) {
  pid_t found = 0;
  wait_until(
      [&] {
        for (pid_t child : children_running(pid, what)) {
          if (!as_program || cmdline_of(child).rfind(what, 0) == 0) {
            found = child;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

// Something listens on the single-instance port, 127.0.0.1:49360.
bool guard_port_listening() {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(": 0100007F:C0D0 00000000:0000 0A ") != std::string::npos) return true;
  }
  return false;
}

// Sets DISPLAY for this process (and so for xdotool) while it lives.
class DisplayFor {
 public:
  explicit DisplayFor(const std::string& display) : saved_(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") {
    ::setenv("DISPLAY", display.c_str(), 1);
  }
  ~DisplayFor() { ::setenv("DISPLAY", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

// A pseudo-terminal for a session of its own, as a terminal window gives one.
class Terminal {
 public:
  Terminal() {
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    name_ = name;
  }
  ~Terminal() {
    ::close(slave_);
    ::close(master_);
  }
  const std::string& name() const { return name_; }
  void type(const std::string& keys) const { [[maybe_unused]] auto n = ::write(master_, keys.data(), keys.size()); }

 private:
  int master_ = -1, slave_ = -1;
  std::string name_;
};

enum class End { ctrl_c_on_terminal, sigint_to_group, sigterm_to_script, escape, hand_over };

struct RunCase {
  const char* name;
  End end;
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class MakeRun : public ::testing::TestWithParam<RunCase> {
 protected:
  // The test's own display starts first: it sets DISPLAY when it does, which
  // must not happen while DisplayFor points xdotool at the script's display.
  void SetUp() override { ensure_display(); }

  void TearDown() override {
    // Whatever a failed case left: the script first (it cleans up after
    // itself), then what it started.
    if (run && run->running()) {
      run->kill(SIGTERM);
      run->wait(10s);
    }
    for (pid_t pid : {ticker_pid, xvfb_pid}) {
      if (alive(pid)) ::kill(pid, SIGKILL);
    }
  }

  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<Process> run;
  pid_t ticker_pid = -1;
  pid_t xvfb_pid = -1;
};

TEST_P(MakeRun, StopsTheTickerThenTheDisplayAndEndsQuietly) {
  const RunCase& c = GetParam();
  // A ticker started by hand elsewhere on this machine would take the start
  // over: then there is nothing to test here.
  if (!wait_until([] { return !guard_port_listening(); }, 10s)) {
    GTEST_SKIP() << "another ticker runs on this machine";
  }
  std::unique_ptr<RunningTicker> first;
  if (c.end == End::hand_over) {
    first = std::make_unique<RunningTicker>();
    xdo({"windowunmap", std::to_string(first->window.id)});
    ASSERT_TRUE(wait_until([] { return !window_mapped("Text Ticker"); }, 2s));
  }

  TempAppDir app;
  Process::Options options;
  options.unset_env = {"DISPLAY"};
  std::vector<std::string> argv = {kScript, app.exe().string()};
  if (c.end == End::ctrl_c_on_terminal) {
    // In a terminal, under a shell that stands for make: it must go on after
    // Ctrl+C, with the script's status 0.
    terminal = std::make_unique<Terminal>();
    options.terminal = terminal->name();
    argv = {"bash", "-c", "\"$0\" \"$1\"; echo \"run ended: $?\"", kScript, app.exe().string()};
  } else {
    options.own_process_group = true;  // as make runs it
  }
  run = std::make_unique<Process>(argv, options);

  ASSERT_TRUE(run->wait_for_output("running on the virtual display :", 20s)) << run->out() << run->err();
  const std::string out = run->out();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("virtual display (:[0-9]+)"))) << out;
  const std::string display = m[1];
  pid_t script = run->pid();
  if (c.end == End::ctrl_c_on_terminal) {
    script = wait_for_child(run->pid(), kScript, 5s);
    ASSERT_NE(script, 0);
  }
  xvfb_pid = wait_for_child(script, "Xvfb ", 5s);
  ASSERT_NE(xvfb_pid, 0);

  if (c.end == End::hand_over) {
    // Said at once, not after waiting in vain for a strip.
    EXPECT_NE(run->out().find(kAlreadyRunning), std::string::npos) << run->out();
    const auto status = run->wait(8s);
    ASSERT_TRUE(status) << "still running:\n" << run->out();
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(wait_until([] { return window_mapped("Text Ticker"); }, 5s)) << "the running strip came forward";
  } else {
    ticker_pid = wait_for_child(script, app.exe().string(), 5s, /*as_program=*/true);
    ASSERT_NE(ticker_pid, 0);
    ASSERT_TRUE(run->wait_for_output(kRunning, 30s)) << run->out() << run->err();
    EXPECT_EQ(run->out().find(kAlreadyRunning), std::string::npos);

    switch (c.end) {
      case End::ctrl_c_on_terminal: terminal->type("\x03"); break;
      case End::sigint_to_group: run->kill_group(SIGINT); break;
      case End::sigterm_to_script: run->kill(SIGTERM); break;
      case End::escape: {
        DisplayFor on(display);
        const auto strip = wait_for_window("Text Ticker");
        ASSERT_TRUE(strip);
        // Escape acts on its press: the ticker ends, and the script stops the
        // display at once, possibly before xdotool has sent the release or
        // closed its connection. That broken connection is the expected end;
        // what counts is checked below.
        click(strip->x + 400, strip->y + strip->height / 2);
        EXPECT_TRUE(wait_for_strip_focus()) << "the strip did not take the keyboard focus";
        try {
          xdo({"keydown", "Escape"});
        } catch (const std::runtime_error& e) {
          EXPECT_NE(std::string(e.what()).find("connection"), std::string::npos) << e.what();
        }
        break;
      }
      case End::hand_over: break;
    }
    const auto status = run->wait(20s);
    ASSERT_TRUE(status) << "still running:\n" << run->out();
    EXPECT_EQ(*status, 0) << run->out();
    if (c.end == End::ctrl_c_on_terminal) {
      EXPECT_NE(run->out().find("run ended: 0"), std::string::npos) << run->out();
    }
    if (c.end == End::escape) {
      EXPECT_TRUE(app.has_settings()) << "Escape saves";
    }
    EXPECT_FALSE(alive(ticker_pid)) << "ticker left running";
    EXPECT_FALSE(guard_port_listening());
  }
  EXPECT_FALSE(alive(xvfb_pid)) << "Xvfb left running";
  EXPECT_EQ(run->err(), "") << "out:\n" << run->out();
}

INSTANTIATE_TEST_SUITE_P(Ends, MakeRun,
                         ::testing::ValuesIn(std::vector<RunCase>{
                             {"CtrlCOnTheTerminal", End::ctrl_c_on_terminal},
                             {"SigintToTheGroupWithoutATerminal", End::sigint_to_group},
                             {"SigtermToTheScript", End::sigterm_to_script},
                             {"EscapeOnTheStrip", End::escape},
                             {"StartWhileATickerRuns", End::hand_over},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::test
