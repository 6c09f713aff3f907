/*
 * Spawns a child whose output goes to files in a private temporary directory, so it can be read
 * repeatedly and a chatty child never blocks on a full pipe. The child is reaped only in
 * running(), which wait(), the kill methods and the destructor all go through; the status kept
 * there stops a reaped pid from being signalled.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/wait.hpp"

extern char** environ;

namespace orv::test {

namespace {
std::filesystem::path make_temp_dir() {
  // mkdtemp replaces the X's in place, so tmpl holds the real path afterwards.
  std::string tmpl = (std::filesystem::temp_directory_path() / "orvanta-proc-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}
}  // namespace

Process::Process(std::vector<std::string> argv, const std::filesystem::path& cwd)
    : Process(std::move(argv), [&] {
        Options o;
        o.cwd = cwd;
        return o;
      }()) {}

Process::Process(std::vector<std::string> argv, const Options& options) : dir_(make_temp_dir()) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (!options.terminal.empty()) {
    // A session leader without a terminal takes the first one it opens as its
    // controlling terminal.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addopen(&fa, 0, options.terminal.c_str(), O_RDWR, 0);
  } else {
    if (options.own_process_group) {
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
      // Group 0 means the child's own pid, which is why kill_group() can address the group as
      // -pid_.
      posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&fa, 1, (dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, (dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, options.cwd.c_str());
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const bool unset = std::any_of(options.unset_env.begin(), options.unset_env.end(), [&](const std::string& name) {
      // The '=' must follow directly: unsetting HOME drops "HOME=/root" but keeps "HOMEPAGE=x".
      return entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=';
    });
    if (!unset) env.push_back(*e);
  }
  env.push_back(nullptr);
  int rc = posix_spawnp(&pid_, args[0], &fa, &attr, args.data(), env.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Process::~Process() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    // Reaps the killed child before its directory is removed.
    wait(std::chrono::seconds(5));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bool Process::running() {
  // Once reaped, the pid may belong to another process, so it is not queried again.
  if (status_) return false;
  int st = 0;
  pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    // A child ended by SIGKILL (9) gives 128 + 9 = 137.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return r == 0;
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  if (!wait_until([this] { return !running(); }, timeout)) return std::nullopt;
  return status_;
}

void Process::kill(int sig) {
  if (running()) ::kill(pid_, sig);
}

void Process::kill_group(int sig) {
  if (running()) ::kill(-pid_, sig);
}

std::string Process::out() const { return read_file(dir_ / "out"); }
std::string Process::err() const { return read_file(dir_ / "err"); }

bool Process::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
  return wait_until([&] { return out().find(text) != std::string::npos; }, timeout);
}

RunResult run(std::vector<std::string> argv, std::chrono::milliseconds timeout) {
  Process p(std::move(argv));
  RunResult r;
  auto st = p.wait(timeout);
  // On a timeout the status is -1 and the output is what was written so far; the destructor of p
  // then kills the child.
  r.status = st ? *st : -1;
  r.out = p.out();
  r.err = p.err();
  return r;
}

}  // namespace orv::test
