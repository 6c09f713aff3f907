#include "led/wait.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "util/error.hpp"

namespace orv::led {

Wakeup::Wakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (!fd_) throw_errno("eventfd", errno);
}

void Wakeup::raise() noexcept {
  uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(fd_.get(), &one, sizeof one);
}

void Wakeup::clear() noexcept {
  uint64_t count;
  [[maybe_unused]] auto n = ::read(fd_.get(), &count, sizeof count);
}

bool Interrupt::fired() const {
  if (requested && requested()) return true;
  uint64_t stale;
  [[maybe_unused]] auto n = ::read(fd, &stale, sizeof stale);
  return false;
}

int poll_timeout_ms(Deadline deadline) {
  if (deadline == kNoDeadline) return -1;
  auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

WaitResult wait_fd(int fd, short events, Deadline deadline, const Interrupt& interrupt) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {interrupt.fd, POLLIN, 0}};
    int n = ::poll(fds, interrupt.fd >= 0 ? 2 : 1, poll_timeout_ms(deadline));
    if (n < 0) {
      if (errno == EINTR) continue;
      return WaitResult::ready;  // let the caller's own call report the failure
    }
    if (fds[1].revents && interrupt.fired()) return WaitResult::interrupted;
    if (fds[0].revents) return WaitResult::ready;
    if (n == 0 || (deadline != kNoDeadline && Clock::now() >= deadline)) return WaitResult::timed_out;
  }
}

}  // namespace orv::led
