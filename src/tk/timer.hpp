#pragma once
// One-shot timers of the event loop, owned by handles. An activity that may
// have one step pending owns one Timer, which makes "at most one pending" true
// by construction: starting it again replaces the pending step, and cancelling
// or destroying it guarantees the step never runs.
#include <tcl.h>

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
  void start(int ms, std::function<void()> fn);
  void cancel() noexcept;
  bool pending() const noexcept { return token_ != nullptr; }

 private:
  static void fire(ClientData self);
  Tcl_TimerToken token_ = nullptr;
  std::function<void()> fn_;
};

// Any number of independent one-shot timers, all cancelled when the set goes.
// For steps that must not replace one another (each drag's own refresh).
class TimerSet {
 public:
  void start(int ms, std::function<void()> fn);
  void cancel_all() noexcept { timers_.clear(); }
  size_t pending() const;

 private:
  std::list<Timer> timers_;
};

}  // namespace tk
