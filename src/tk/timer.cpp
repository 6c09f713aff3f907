#include "tk/timer.hpp"

#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <utility>

#include "tk/interp.hpp"
#include "tk/notifier.hpp"
#include "util/console.hpp"

namespace tk {
namespace {

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The pending timers of this thread, by id. A queued step names its timer by
// id, so a timer cancelled or destroyed meanwhile is simply not found.
struct Source {
  std::unordered_map<uint64_t, Timer*> pending;
  uint64_t next_id = 1;
  int64_t margin_us = 0;     // how much earlier than due a wait ends
  int64_t wait_end_us = -1;  // when the current wait was asked to end, or -1
  // After a step has run, no further step is queued until the idle work
  // (Tk's redraws) has run once, so that a step re-armed with no delay (a
  // scroll speed of 0) cannot starve the drawing.
  bool hold_for_idle = false;
  bool registered = false;
};

thread_local Source source;

constexpr int64_t kMaxMargin = 1000;  // never start more than 1 ms early

// How far behind its pace a repeating step may fall and still catch up: the
// short hold-ups of a busy machine (a tick woken a few periods late) are made
// up, a real stall is not.
constexpr int64_t kCatchUpUs = 50000;

struct DueEvent {
  Tcl_Event header;
  uint64_t id;
};

int64_t earliest_due() {
  int64_t best = INT64_MAX;
  for (const auto& [id, t] : source.pending) best = std::min(best, t->due_us());
  return best;
}

void setup(ClientData, int flags) {
  if (!(flags & TCL_TIMER_EVENTS) || source.pending.empty()) return;
  if (source.hold_for_idle) {
    Tcl_Time none{0, 0};
    Tcl_SetMaxBlockTime(&none);
    source.wait_end_us = -1;
    return;
  }
  const int64_t now = now_us();
  int64_t wait = std::max<int64_t>(0, earliest_due() - source.margin_us - now);
  // A notifier that bounds its waits in coarser steps cuts the rest off: wait
  // the nearest whole number of steps, so that steps are on time on average
  // and a wait shorter than half a step ends at once.
  const int64_t step = notifier_wait_step_us();
  wait = (wait + step / 2) / step * step;
  Tcl_Time t{static_cast<long>(wait / 1000000), static_cast<long>(wait % 1000000)};
  Tcl_SetMaxBlockTime(&t);
  source.wait_end_us = wait > 0 ? now + wait : -1;
}

void release_hold(ClientData) { source.hold_for_idle = false; }

int run_due(Tcl_Event* ev, int flags) {
  if (!(flags & TCL_TIMER_EVENTS)) return 0;
  auto it = source.pending.find(reinterpret_cast<DueEvent*>(ev)->id);
  if (it == source.pending.end()) return 1;
  if (!source.hold_for_idle) {
    source.hold_for_idle = true;
    Tcl_DoWhenIdle(release_hold, nullptr);
  }
  it->second->fire();
  return 1;
}

void check(ClientData, int flags) {
  if (!(flags & TCL_TIMER_EVENTS) || source.pending.empty() || source.hold_for_idle) return;
  const int64_t now = now_us();
  // Learn the system's wake-up latency from waits that ended on a timer.
  if (source.wait_end_us >= 0 && now >= source.wait_end_us) {
    int64_t late = std::min<int64_t>(now - source.wait_end_us, kMaxMargin);
    source.margin_us += (late - source.margin_us) / 8;
    source.margin_us = std::clamp<int64_t>(source.margin_us, 0, kMaxMargin);
  }
  source.wait_end_us = -1;
  // Queue every step that is due (or due within the margin), earliest first.
  std::vector<std::pair<int64_t, uint64_t>> due;
  for (const auto& [id, t] : source.pending)
    if (t->due_us() - source.margin_us <= now) due.emplace_back(t->due_us(), id);
  std::sort(due.begin(), due.end());
  for (const auto& [when, id] : due) {
    auto* ev = reinterpret_cast<DueEvent*>(Tcl_Alloc(sizeof(DueEvent)));
    ev->header.proc = run_due;
    ev->header.nextPtr = nullptr;
    ev->id = id;
    Tcl_QueueEvent(&ev->header, TCL_QUEUE_TAIL);
  }
}

void ensure_registered() {
  if (!source.registered) {
    Tcl_CreateEventSource(setup, check, nullptr);
    source.registered = true;
  }
}

}  // namespace

Timer::~Timer() { cancel(); }

void Timer::start(int ms, std::function<void()> fn) {
  // The pending steps are the starting thread's: a timer started on a worker
  // would never run.
  check_ui_thread();
  cancel();
  ensure_registered();
  fn_ = std::move(fn);
  id_ = source.next_id++;
  due_us_ = now_us() + static_cast<int64_t>(std::max(ms, 0)) * 1000;
  source.pending[id_] = this;
}

void Timer::start_next(int ms, std::function<void()> fn) {
  const int64_t period = static_cast<int64_t>(std::max(ms, 0)) * 1000;
  const int64_t last_due = due_us_;
  start(ms, std::move(fn));
  const int64_t now = due_us_ - period;
  const int64_t from_due = last_due + period;
  if (last_due != 0 && from_due >= now - std::max(period, kCatchUpUs) && from_due < due_us_) due_us_ = from_due;
}

void Timer::cancel() noexcept {
  if (id_) {
    source.pending.erase(id_);
    id_ = 0;
  }
  fn_ = nullptr;
}

void Timer::fire() {
  source.pending.erase(id_);
  id_ = 0;
  // Move the step out first: it may start this timer again, or destroy the
  // object that owns it.
  std::function<void()> fn = std::move(fn_);
  fn_ = nullptr;
  // Nothing may unwind through Tcl's C frames.
  try {
    if (fn) fn();
  } catch (const std::exception& e) {
    orv::report_with_trace("Unexpected error in timer", e);
  } catch (...) {
    orv::console_line("Unexpected error in timer: unknown failure");
  }
}

void TimerSet::start(int ms, std::function<void()> fn) {
  // Drop timers that have fired.
  timers_.remove_if([](const Timer& t) { return !t.pending(); });
  timers_.emplace_back();
  timers_.back().start(ms, std::move(fn));
}

}  // namespace tk
