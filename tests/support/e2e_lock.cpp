/*
 * Takes an exclusive flock on a shared file, trying without blocking first so that a wait can be
 * announced; closing the descriptor releases it.
 */
#include "support/e2e_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace orv::test {

E2eLock::E2eLock() {
  fd_ = ::open("/tmp/orvanta-e2e.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "waiting for another end-to-end run to finish...\n");
    ::flock(fd_, LOCK_EX);
  }
}

E2eLock::~E2eLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace orv::test
