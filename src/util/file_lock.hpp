#pragma once
// An exclusive advisory lock on a file of its own (a ".lock" file beside the
// file it guards), held for the life of the object. Programs that take the
// same lock before they change the guarded file wait for one another;
// nothing else is kept out. POSIX: flock() on the whole file; Windows:
// LockFileEx() on its first byte. The lock file is created when missing and
// never removed (removing it would let two writers lock two different files).
#include <cstdint>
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

  FileLock(FileLock&& o) noexcept : handle_(o.handle_) { o.handle_ = kNone; }
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();  // gives the lock back

 private:
  static constexpr std::intptr_t kNone = -1;
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kNone;  // a descriptor, or a HANDLE
};

}  // namespace orv
