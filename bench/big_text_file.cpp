// A followed text file of many megabytes, in the real program: the strip
// follows a file (its path in the settings), the file changes, and the watch
// check 2 s after the start reads it and puts it on the strip. Measures
//   - the longest time the UI thread was away from its event loop from the
//     change on (sampled from outside: the thread's wait channel, every
//     millisecond; the scroll tick's own work counts too, a few tenths of a
//     millisecond);
//   - resident memory before the load, after it, and the peak of the run.
// Usage: bench_big_text_file path/to/orvanta
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app_dir.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// `bytes` of text in lines, with Windows line ends and some non-ASCII, as
// the text source's benchmark writes it.
void write_text(const fs::path& p, size_t bytes) {
  const std::string line = "Headline of the hour \xe2\x80\x94 caf\xc3\xa9, na\xc3\xafve, 42 \xe2\x82\xac\r\n";
  std::string all;
  all.reserve(bytes + line.size());
  while (all.size() < bytes) all += line;
  std::ofstream(p, std::ios::binary) << all;
}

using bench::status_kb;

// Whether the UI thread waits in its event loop's poll right now.
bool waiting(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/wchan");
  std::string w;
  in >> w;
  return w.find("poll") != std::string::npos;
}

struct Run {
  double longest_ms = -1;
  double rss_before = 0, rss_after = 0, peak = 0;  // MB
};

Run run(const fs::path& exe, const fs::path& dir, size_t bytes) {
  const fs::path file = dir / "big.txt";
  std::ofstream(file) << "small";
  std::ofstream(dir / "settings.txt") << R"({"loaded_text_file_path": ")" + file.string() + R"("})";
  write_text(file.string() + ".new", bytes);

  const auto t0 = Clock::now();
  const pid_t pid = bench::spawn({exe.string()}, dir);
  // The program records the file's time at its start and checks it again
  // 2 s later: the big file replaces the small one in between.
  std::this_thread::sleep_until(t0 + std::chrono::milliseconds(1000));
  fs::rename(file.string() + ".new", file);
  Run r;
  r.rss_before = static_cast<double>(status_kb(pid, "VmRSS")) / 1024.0;

  // Samples until 8 s after the start: the load and what follows it. A
  // stretch still running at the end counts up to there.
  double busy_since = -1, longest = 0, now = 0;
  while (Clock::now() - t0 < std::chrono::seconds(8)) {
    now = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (waiting(pid)) {
      if (busy_since >= 0) longest = std::max(longest, now - busy_since);
      busy_since = -1;
    } else if (busy_since < 0) {
      busy_since = now;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (busy_since >= 0) longest = std::max(longest, now - busy_since);
  r.longest_ms = longest;
  int st = 0;
  if (waitpid(pid, &st, WNOHANG) == pid) {
    r.longest_ms = -1;  // it ended: nothing was measured
    return r;
  }
  r.rss_after = static_cast<double>(status_kb(pid, "VmRSS")) / 1024.0;
  r.peak = static_cast<double>(status_kb(pid, "VmHWM")) / 1024.0;
  kill(pid, SIGKILL);
  waitpid(pid, &st, 0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !getenv("DISPLAY")) {
    std::fprintf(stderr, "usage: DISPLAY=... %s path/to/orvanta\n", argv[0]);
    return 2;
  }
  bench::private_network();
  const fs::path dir = bench::make_app_dir(fs::absolute(argv[1]), "", "orvanta-big-text");
  const fs::path exe = dir / "orvanta";
  bool met = true;
  for (const size_t mb : {10, 50}) {
    std::vector<Run> runs;
    runs.reserve(3);
    for (int i = 0; i < 3; ++i) runs.push_back(run(exe, dir, mb << 20));
    if (std::any_of(runs.begin(), runs.end(), [](const Run& r) { return r.longest_ms < 0; })) {
      std::printf("followed text file of %zu MB: the program did not run to the end\n", mb);
      met = false;
      continue;
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.longest_ms < b.longest_ms; });
    const Run& m = runs[1];
    const double budget = static_cast<double>(mb) + 30;
    std::printf(
        "followed text file of %zu MB: UI thread away from its event loop at most %.0f ms (runs %.0f, %.0f, %.0f; "
        "target <= 250 ms)\n",
        mb, m.longest_ms, runs[0].longest_ms, runs[1].longest_ms, runs[2].longest_ms);
    double peak = 0;
    for (const Run& r : runs) peak = std::max(peak, r.peak);
    std::printf("  memory: RSS %.1f MB before, %.1f MB after; peak %.1f MB (target <= %.0f MB, file + 30 MB)\n",
                m.rss_before, m.rss_after, peak, budget);
    met = met && m.longest_ms <= 250 && peak <= budget;
  }
  fs::remove_all(dir);
  std::printf("big text file: %s\n", met ? "targets met" : "TARGETS MISSED");
  return met ? 0 : 1;
}
