#pragma once
// One-shot timers of the event loop, owned by handles. An activity that may
// have one step pending owns one Timer, which makes "at most one pending" true
// by construction: starting it again replaces the pending step, and cancelling
// or destroying it guarantees the step never runs.
//
// The timers are an event source of their own rather than Tcl's timer
// handlers: they keep microsecond due times, and they learn how late the
// system wakes a waiting thread and start their wait that much earlier, so
// that on average a step runs when it is due. (On a virtual machine a 10 ms
// wait often ends 0.2 ms late; Tcl's millisecond timers add that to every
// scroll tick.)
#include <cstdint>
#include <functional>
#include <list>

namespace tk {

class Timer {
 public:
  Timer() = default;
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Runs fn once, ms milliseconds from now (a negative delay counts as 0).
  // UI thread only. Whatever fn throws is reported on the console and goes no
  // further.
  void start(int ms, std::function<void()> fn);
  // Runs fn once, ms milliseconds after the step that ran last was due rather
  // than after now, so that a loop whose steps re-arm it keeps its period
  // however long each step and the wake-up took. When that is further in the
  // past than one period or 50 ms, whichever is longer (the loop stalled), or
  // nothing was due before, it counts from now like start(): a stall is not
  // made up in a burst.
  void start_next(int ms, std::function<void()> fn);
  void cancel() noexcept;
  bool pending() const noexcept { return id_ != 0; }

  // Called by the event source when the step is due.
  void fire();
  int64_t due_us() const { return due_us_; }

 private:
  uint64_t id_ = 0;  // non-zero while a step is pending
  int64_t due_us_ = 0;
  std::function<void()> fn_;
};

// Any number of independent one-shot timers, all cancelled when the set goes.
// For steps that must not replace one another (each drag's own refresh).
class TimerSet {
 public:
  void start(int ms, std::function<void()> fn);
  void cancel_all() noexcept { timers_.clear(); }

 private:
  std::list<Timer> timers_;
};

}  // namespace tk
