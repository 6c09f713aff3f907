/*
 * Takes an exclusive lock on the first byte of a file, creating the file if it is missing. Both
 * entry points open it and make a non-blocking attempt: acquire repeats that until a deadline and
 * throws on failure, while try_acquire tries once and returns nullopt. On success the open handle
 * passes to the FileLock, whose destructor unlocks and closes it.
 */
#include <windows.h>

#include <chrono>

#include "util/error.hpp"
#include "util/file_lock.hpp"
#include "util/path_text.hpp"
#include "util/win32_text.hpp"

namespace orv {
namespace {

constexpr DWORD kPollMs = 5;

HANDLE open_lock_file(const std::filesystem::path& path) {
  // Shared in every way: the lock, not the opening, keeps writers apart.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  // LockFileEx is content with read access alone, so a file that refuses writing can still be
  // locked. OPEN_EXISTING means this second try never creates one.
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    h = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h;
}

// ERROR_SUCCESS when locked, else the error of the attempt.
DWORD lock_now(HANDLE h) {
  OVERLAPPED at{};  // offset 0: the first byte
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return ERROR_SUCCESS;
  return GetLastError();
}

}  // namespace

FileLock FileLock::acquire(const std::filesystem::path& path, int wait_ms) {
  const std::string what = "cannot lock " + utf8_of(path);
  HANDLE h = open_lock_file(path);
  if (h == INVALID_HANDLE_VALUE) throw Error(what + ": " + win32::system_text(GetLastError()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const DWORD err = lock_now(h);
    if (err == ERROR_SUCCESS) return FileLock(static_cast<void*>(h));
    // The deadline is checked after an attempt, so a wait_ms of 0 still tries once. Any error but
    // a lock held elsewhere ends the wait immediately.
    if (err != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      CloseHandle(h);
      if (err == ERROR_LOCK_VIOLATION) throw Error(what + ": held by another program");
      throw Error(what + ": " + win32::system_text(err));
    }
    Sleep(kPollMs);
  }
}

std::optional<FileLock> FileLock::try_acquire(const std::filesystem::path& path) {
  HANDLE h = open_lock_file(path);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  if (lock_now(h) != ERROR_SUCCESS) {
    CloseHandle(h);
    return std::nullopt;
  }
  return FileLock(static_cast<void*>(h));
}

FileLock::~FileLock() {
  if (!handle_) return;
  HANDLE h = handle_;
  OVERLAPPED at{};
  UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
}

}  // namespace orv
