#pragma once
// Bounded, interruptible waits on sockets (and, on POSIX, serial lines): the
// pieces that let a delivery block on a slow display while stop() and
// disconnect() still end it at once.
#include <chrono>
#include <functional>
#include <utility>

#include "util/socket.hpp"

namespace orv::led {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();

// A wake-up that one thread waits on while others raise it. Level-triggered:
// it stays readable until cleared.
using Wakeup = sock::Wakeup;

// What a blocking step watches besides its own descriptor: when `fd` becomes
// readable it asks `requested()`, and gives up if that is true. A readable fd
// with nothing requested (an earlier, stale raise) is cleared and the wait goes
// on, so `fd` must be a Wakeup that only this waiter clears.
struct Interrupt {
  int fd = -1;
  std::function<bool()> requested;

  // For a waiter whose wait found `fd` readable: true when the interrupt is
  // requested; otherwise clears the stale wake-up and returns false.
  bool fired() const;
};

enum class WaitResult { ready, timed_out, interrupted };
enum class Want { read, write };

// Waits until `fd` is ready to read or write (errors and hang-ups count as
// ready, for the caller's next call to report), the deadline passes, or the
// interrupt is requested.
WaitResult wait_fd(int fd, Want want, Deadline deadline, const Interrupt& interrupt);

// Whole milliseconds from now until the deadline, rounded up, at least 0;
// -1 (forever) for kNoDeadline. For poll() and friends.
int poll_timeout_ms(Deadline deadline);

}  // namespace orv::led
