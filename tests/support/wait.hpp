#pragma once
// Waiting on a condition with a deadline, never a fixed sleep.
#include <chrono>
#include <functional>
#include <thread>

namespace orv::test {

inline bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout,
                       const std::function<void()>& between = nullptr) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (between) between();
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace orv::test
