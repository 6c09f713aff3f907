/*
 * Decodes a picture by spawning a helper process and reading its answer, a fixed header followed
 * by pixels or an error text, from a pipe on the helper's stdout. One deadline, set before the
 * helper is even looked up, covers both reads, and the same loop watches the stop flag. Every
 * return after the spawn passes through the guard object that kills and reaps the helper, so no
 * outcome leaves a process behind. The header is checked against the request before its numbers
 * size a buffer.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "images/picture_process.hpp"
#include "picture_helper/wire.hpp"
#include "util/module.hpp"
#include "util/unique_fd.hpp"

extern char** environ;

namespace orv::images {
namespace {

using Clock = std::chrono::steady_clock;

// The helper program, beside the modules.
constexpr const char* kHelper = ORVANTA_PICTURE_HELPER;

// The kind stays at its default, Failed, so only the text has to be filled in.
DecodeOutcome failed(std::string what) {
  DecodeOutcome out;
  out.error = std::move(what);
  return out;
}

// The helper, ended (if it still runs) and reaped.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  // Killing a helper that has already exited is harmless: its pid cannot be reused until waitpid
  // reaps it here. The wait is repeated when a signal interrupts it, or a zombie would remain.
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

 private:
  pid_t pid_;
};

// Closed means the pipe ended before all the bytes asked for had come.
enum class Read { Done, Closed, TimedOut, Stopped, Failed };

// Reads exactly `size` bytes before `deadline`, giving up when `stop` is set.
Read read_exactly(int fd, void* into, size_t size, Clock::time_point deadline, const std::atomic<bool>& stop) {
  char* p = static_cast<char*>(into);
  while (size > 0) {
    if (stop.load()) return Read::Stopped;
    // Rounded down to whole milliseconds, so less than 1 ms left already counts as timed out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Read::TimedOut;
    pollfd pfd{fd, POLLIN, 0};
    // Waits in slices of at most 50 ms so that `stop` is looked at between them: with 120 ms left
    // the slices are 50, 50 and about 20.
    const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 50)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Read::Failed;
    if (ready == 0) continue;
    // A hang-up also makes poll return; read then gives any bytes still buffered and, after them,
    // 0. A short read just moves `p` on.
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return Read::Failed;
    if (n == 0) return Read::Closed;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return Read::Done;
}

// Call it right after the failed read: the last case still needs that call's errno.
std::string why(Read r, const DecodeBudget& budget) {
  switch (r) {
    case Read::TimedOut:
      return "abandoned after " + std::to_string(budget.time.count()) + " ms (the time allowed for one picture)";
    case Read::Stopped: return "abandoned";
    case Read::Closed: return "the decoder ended without a picture (out of memory or a crash)";
    default: return std::string("cannot read from the decoder: ") + std::strerror(errno);
  }
}

}  // namespace

DecodeOutcome decode_picture_apart(const std::string& path, const PictureFit& fit, const DecodeBudget& budget,
                                   const std::atomic<bool>& stop) {
  const auto deadline = Clock::now() + budget.time;
  const std::filesystem::path helper = find_module_file(kHelper);
  if (helper.empty()) return failed(std::string("picture decoder not found (") + kHelper + ")");

  int fds[2];
  // Close-on-exec keeps both ends out of spawned programs; the copy that dup2 makes on stdout does
  // not carry the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return failed(std::string("cannot start the decoder: ") + std::strerror(errno));
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string helper_path = helper.string();
  std::vector<std::string> args{helper_path,
                                path,
                                std::to_string(fit.width),
                                std::to_string(fit.height),
                                fit.exact ? "1" : "0",
                                std::to_string(budget.address_space)};
  // These pointers lead into the strings of `args`, which must stay unchanged until the spawn
  // returns.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, helper_path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not used.
  if (spawned != 0) return failed("cannot start the decoder " + helper_path + ": " + std::strerror(spawned));
  Child child(pid);
  // Were this copy left open, a helper that died would show up as a timeout instead of Closed.
  write_end.reset();  // the helper's end: its exit closes the pipe

  wire::Header h{};
  Read r = read_exactly(read_end.get(), &h, sizeof h, deadline, stop);
  if (r != Read::Done) return failed(why(r, budget));
  DecodeOutcome out;
  // Without a picture, the header's width holds the byte length of the error text that follows.
  if (h.status != wire::kDecoded) {
    if (h.width < 0 || h.width > wire::kMaxErrorBytes) return failed("the decoder's answer makes no sense");
    std::string text(static_cast<size_t>(h.width), '\0');
    r = read_exactly(read_end.get(), text.data(), text.size(), deadline, stop);
    if (r != Read::Done) return failed(why(r, budget));
    out.kind = h.status == wire::kUnsupported ? DecodeOutcome::Kind::Unsupported : DecodeOutcome::Kind::Failed;
    out.error = std::move(text);
    return out;
  }
  // Never more than was asked for.
  if (h.width < 1 || h.height < 1 || h.width > fit.width || h.height > fit.height) {
    return failed("the decoder's answer makes no sense");
  }
  out.picture.width = h.width;
  out.picture.height = h.height;
  // The check above limits this to fit.width x fit.height x 4 bytes; 200 x 100 takes 80000.
  out.picture.pixels.resize(static_cast<size_t>(h.width) * static_cast<size_t>(h.height) * 4);
  r = read_exactly(read_end.get(), out.picture.pixels.data(), out.picture.pixels.size(), deadline, stop);
  if (r != Read::Done) return failed(why(r, budget));
  out.kind = DecodeOutcome::Kind::Decoded;
  out.source = {h.source_width, h.source_height};
  return out;
}

}  // namespace orv::images
