/*
 * Waits on one descriptor while a second one lets another thread end the wait early. wait_fd works
 * out the remaining time afresh on each pass, so a stale wake-up costs one more pass but does not
 * extend the deadline.
 */
#include "led/wait.hpp"

#include <climits>

namespace orv::led {

bool Interrupt::fired() const {
  if (requested && requested()) return true;
  sock::clear_wakeup(fd);
  return false;
}

int poll_timeout_ms(Deadline deadline) {
  if (deadline == kNoDeadline) return -1;
  auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // Rounding down would turn the last 0.4 ms into 0 and make the caller spin until the deadline.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

WaitResult wait_fd(int fd, Want want, Deadline deadline, const Interrupt& interrupt) {
  for (;;) {
    sock::Wait items[2] = {{fd, want == Want::read, want == Want::write}, {interrupt.fd, true, false}};
    int n = sock::wait(items, interrupt.fd >= 0 ? 2 : 1, poll_timeout_ms(deadline));
    if (n < 0) return WaitResult::ready;  // let the caller's own call report the failure
    if (interrupt.fd >= 0 && items[1].ready() && interrupt.fired()) return WaitResult::interrupted;
    if (items[0].ready()) return WaitResult::ready;
    if (n == 0 || (deadline != kNoDeadline && Clock::now() >= deadline)) return WaitResult::timed_out;
  }
}

}  // namespace orv::led
