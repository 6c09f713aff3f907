#include "tk/timer.hpp"

#include <utility>

#include "util/console.hpp"

namespace tk {

Timer::~Timer() { cancel(); }

void Timer::start(int ms, std::function<void()> fn) {
  cancel();
  fn_ = std::move(fn);
  token_ = Tcl_CreateTimerHandler(ms < 0 ? 0 : ms, &Timer::fire, this);
}

void Timer::cancel() noexcept {
  if (token_) {
    Tcl_DeleteTimerHandler(token_);
    token_ = nullptr;
  }
  fn_ = nullptr;
}

void Timer::fire(ClientData data) {
  auto* self = static_cast<Timer*>(data);
  self->token_ = nullptr;
  // Move the step out first: it may start this timer again, or destroy the
  // object that owns it.
  std::function<void()> fn = std::move(self->fn_);
  self->fn_ = nullptr;
  try {
    if (fn) fn();
  } catch (const std::exception& e) {
    orv::report_with_trace("Unexpected error in timer", e);
  }
}

void TimerSet::start(int ms, std::function<void()> fn) {
  // Drop timers that have fired.
  timers_.remove_if([](const Timer& t) { return !t.pending(); });
  timers_.emplace_back();
  timers_.back().start(ms, std::move(fn));
}

size_t TimerSet::pending() const {
  size_t n = 0;
  for (const auto& t : timers_) n += t.pending() ? 1 : 0;
  return n;
}

}  // namespace tk
