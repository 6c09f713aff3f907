#pragma once
// Pieces the benchmarks that run the real program share: an application
// directory of its own (the program, its picture module and a settings file
// in a fresh temporary directory), starting a program with its output kept
// off the figures, a network of its own, and a process's memory.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// A fresh directory under the temporary directory, named `prefix`-XXXXXX.
inline std::filesystem::path make_temp_dir(const std::string& prefix = "orvanta-bench") {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return tmpl;
}

// A temporary application directory: `exe` copied in as "orvanta", with its
// modules (liborvanta-*.so*) and picture decoder (orvanta-picture) from beside it, and `settings` as
// settings.txt unless empty. The caller removes it.
inline std::filesystem::path make_app_dir(const std::filesystem::path& exe, const std::string& settings = "",
                                          const std::string& prefix = "orvanta-bench") {
  namespace fs = std::filesystem;
  fs::path dir = make_temp_dir(prefix);
  fs::copy_file(exe, dir / "orvanta");
  for (const auto& e : fs::directory_iterator(exe.parent_path()))
    if (e.path().filename().string().rfind("liborvanta-", 0) == 0 || e.path().filename() == "orvanta-picture")
      fs::copy_file(e.path(), dir / e.path().filename());
  if (!settings.empty()) std::ofstream(dir / "settings.txt") << settings;
  return dir;
}

// Starts `args` (found on PATH unless a path) in `cwd` (empty: this
// process's), stdout to `out_fd` (-1: /dev/null), stderr to /dev/null.
inline pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& cwd = {}, int out_fd = -1) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(127);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(out_fd >= 0 ? out_fd : null, 1);
    ::dup2(null, 2);
    ::execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Runs `args` to its end with its output discarded; its exit status, or -1.
inline int run_quiet(const std::vector<std::string>& args) {
  pid_t pid = spawn(args);
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The single-instance port is the machine's: with a ticker running elsewhere
// every start here would hand over and end. A network namespace of our own
// (as root), with its loopback up, keeps the runs apart; false when not
// allowed.
inline bool private_network() {
  if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) return false;
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
  ok = ok && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
  if (s >= 0) close(s);
  return ok;
}

// A field of /proc/PID/status in kB ("VmRSS", "VmHWM"), or -1.
inline long status_kb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

inline long rss_kb(pid_t pid) { return status_kb(pid, "VmRSS"); }

}  // namespace bench
