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
    if (between)
      between();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Lets `time` pass on purpose, for a test that shows something does NOT happen
// within it (no line, no message, no dialog), or that needs real time between
// two inputs. Never a way to wait for something to happen: that is wait_until.
template <typename Rep, typename Period>
void let_time_pass(std::chrono::duration<Rep, Period> time) {
  std::this_thread::sleep_for(time);
}

}  // namespace orv::test
