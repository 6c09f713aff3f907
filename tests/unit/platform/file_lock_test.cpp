// The writers' lock of the queue file: exclusive between two openings, also
// within one process (as between two programs), given back when it goes,
// and its lock file made where it is missing.
#include "util/file_lock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "util/error.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

TEST(FileLock, IsExclusiveUntilItGoes) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("orvanta-lock-" + std::to_string(rd()));
  fs::create_directories(dir);
  const fs::path path = dir / "content_queue.json.lock";
  {
    FileLock held = FileLock::acquire(path, 0);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(FileLock::try_acquire(path));
    const auto start = std::chrono::steady_clock::now();
    try {
      FileLock::acquire(path, 100);
      ADD_FAILURE() << "locked twice";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("held by another program"), std::string::npos) << e.what();
    }
    // It waited its time for the lock before giving up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    FileLock moved(std::move(held));
    EXPECT_FALSE(FileLock::try_acquire(path));
  }
  EXPECT_TRUE(FileLock::try_acquire(path));
  // A folder that is not there: no lock, said as such.
  EXPECT_THROW(FileLock::acquire(dir / "missing" / "x.lock", 0), Error);
  EXPECT_FALSE(FileLock::try_acquire(dir / "missing" / "x.lock"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orv
