#pragma once
// An exclusive advisory lock on a file of its own (a ".lock" file beside the
// file it guards), held for the life of the object. Programs that take the
// same lock before they change the guarded file wait for one another;
// nothing else is kept out. POSIX: flock() on the whole file; Windows:
// LockFileEx() on its first byte. The lock file is created when missing and
// never removed (removing it would let two writers lock two different files).
#include <filesystem>
#include <optional>

namespace orv {

class FileLock {
 public:
  // Waits up to `wait_ms` for the lock. Throws orv::Error ("cannot lock
  // {path}: {reason}"; the reason is "held by another program" when the wait
  // ran out).
  static FileLock acquire(const std::filesystem::path& path, int wait_ms);
  // The lock if it is free now; no value when another holds it or it cannot
  // be taken.
  static std::optional<FileLock> try_acquire(const std::filesystem::path& path);

  FileLock(FileLock&& o) noexcept : fd_(o.fd_), handle_(o.handle_) {
    o.fd_ = -1;
    o.handle_ = nullptr;
  }
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();  // gives the lock back

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  explicit FileLock(void* handle) : handle_(handle) {}
  int fd_ = -1;             // POSIX: the lock file's descriptor
  void* handle_ = nullptr;  // Windows: its HANDLE
};

}  // namespace orv
