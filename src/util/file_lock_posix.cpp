#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "util/error.hpp"
#include "util/file_lock.hpp"
#include "util/path_text.hpp"

namespace orv {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(5);

// The lock file, opened (and created) for locking; flock works on a
// descriptor open for reading, so a lock file that may not be written serves.
int open_lock_file(const std::filesystem::path& path) {
  for (;;) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// 0 when locked, else the errno of the last attempt.
int lock_now(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

FileLock FileLock::acquire(const std::filesystem::path& path, int wait_ms) {
  const std::string what = "cannot lock " + utf8_of(path);
  const int fd = open_lock_file(path);
  if (fd < 0) throw_errno(what, errno);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const int err = lock_now(fd);
    if (err == 0) return FileLock(fd);
    if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      if (err == EWOULDBLOCK) throw Error(what + ": held by another program");
      throw_errno(what, err);
    }
    // Another writer holds it for its one read-modify-write: milliseconds.
    std::this_thread::sleep_for(kPoll);
  }
}

std::optional<FileLock> FileLock::try_acquire(const std::filesystem::path& path) {
  const int fd = open_lock_file(path);
  if (fd < 0) return std::nullopt;
  if (lock_now(fd) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return FileLock(fd);
}

FileLock::~FileLock() {
  // Closing the descriptor gives the lock back.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace orv
