/*
 * Paces raises by judging the first cover after each raised(): raised at 0, covered at 100, a 250
 * interval doubles and raise_at() returns 500.
 */
#include "app/raise_pacer.hpp"

#include <algorithm>

namespace orv {

int64_t RaisePacer::raise_at(int64_t covered_at) {
  if (!last_raise_) return covered_at;
  if (!judged_) {
    judged_ = true;
    const bool answered = covered_at - *last_raise_ < kAnswerWindow;
    interval_ = answered ? std::min(interval_ * 2, kMaxRaiseInterval) : kMinRaiseInterval;
  }
  return std::max(covered_at, *last_raise_ + interval_);
}

void RaisePacer::raised(int64_t now) {
  last_raise_ = now;
  judged_ = false;
}

}  // namespace orv
