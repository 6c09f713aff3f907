#pragma once
// Only one Orvanta runs per machine (the single-instance port is the
// machine's), so end-to-end runs of different checkouts take turns: each holds
// /tmp/orvanta-e2e.lock while it runs.
namespace orv::test {

class E2eLock {
 public:
  // Waits until no other end-to-end run holds the lock, saying so once.
  E2eLock();
  ~E2eLock();
  E2eLock(const E2eLock&) = delete;
  E2eLock& operator=(const E2eLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace orv::test
