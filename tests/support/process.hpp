#pragma once
// Child processes for tests: started from an argument vector (never a shell
// line), output captured to files, waited on with a deadline.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

class Process {
 public:
  struct Options {
    std::filesystem::path cwd;  // empty: the test's own
    // A process group of its own, led by the child: signals to the group
    // (kill_group, or a terminal's Ctrl+C) reach it and its children only.
    bool own_process_group = false;
    // A terminal (a pty's slave): the child leads a new session with it as
    // controlling terminal and reads it as standard input.
    std::filesystem::path terminal;
    std::vector<std::string> unset_env;  // variables left out of its environment
  };

  // Starts argv[0] (searched on PATH) in `cwd` with stdout and stderr going to
  // files in a temporary directory.
  explicit Process(std::vector<std::string> argv, const std::filesystem::path& cwd = {});
  Process(std::vector<std::string> argv, const Options& options);
  ~Process();  // kills a child that still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool running();
  // The exit status, or nullopt when it did not end in time. A child killed
  // by a signal gives 128 + signal.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void kill(int sig);
  // Sends `sig` to the child's process group (see Options::own_process_group).
  void kill_group(int sig);
  pid_t pid() const { return pid_; }
  std::string out() const;
  std::string err() const;
  // Waits until stdout holds `text`.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path dir_;
};

// Runs a command to its end; returns its exit status and stdout.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};
RunResult run(std::vector<std::string> argv, std::chrono::milliseconds timeout = std::chrono::seconds(20));

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& content);

}  // namespace orv::test
