#pragma once
// When a device protocol sends: on change, never faster than its rate, again
// after a quiet period (a display that restarted shows the text again), and a
// failed message again at the same pace, never faster. A pure rule.
#include <algorithm>
#include <chrono>

namespace orv::led {

struct PaceState {
  bool fresh = false;                                    // a message waits that the device has not had
  bool failed = false;                                   // the last attempt failed
  bool holding = false;                                  // the device shows a message of ours (resent when quiet)
  std::chrono::steady_clock::time_point last_attempt{};  // epoch: never
};

struct Pace {
  std::chrono::steady_clock::duration gap;     // 1 s / led_max_per_second
  std::chrono::steady_clock::duration resend;  // 60 s
  bool operator==(const Pace&) const = default;
};

// When the next attempt is due; time_point::max() when nothing is to be sent.
constexpr std::chrono::steady_clock::time_point next_attempt(const PaceState& s, const Pace& pace) {
  using TP = std::chrono::steady_clock::time_point;
  if (s.fresh || s.failed) return s.last_attempt == TP{} ? TP{} : s.last_attempt + pace.gap;
  if (s.holding) return s.last_attempt + std::max(pace.resend, pace.gap);
  return TP::max();
}

// The gap between messages for a rate of `per_second` (taken as 1 to 10).
constexpr std::chrono::steady_clock::duration gap_for(long long per_second) {
  return std::chrono::steady_clock::duration(std::chrono::seconds(1)) / std::clamp(per_second, 1LL, 10LL);
}

}  // namespace orv::led
