#pragma once
// How often the strip may raise itself over a window that covers it. Another
// window that also keeps itself on top answers every raise at once; raising
// each time would make the two trade places as fast as the X server allows.
// So raises are paced: at most one per kMinRaiseInterval, and while the other
// side keeps answering (the strip is covered again soon after each raise) the
// interval doubles, up to kMaxRaiseInterval. A cover that comes long after the
// last raise is an ordinary window and is answered at once.
//
// Plain values only: times are milliseconds on any monotonic clock.
#include <cstdint>
#include <optional>

namespace orv {

constexpr int64_t kMinRaiseInterval = 250;    // a few raises a second at most
constexpr int64_t kMaxRaiseInterval = 16000;  // the back-off's ceiling
constexpr int64_t kAnswerWindow = 1000;       // a cover this soon after a raise answers it

class RaisePacer {
 public:
  // The strip was found covered; `covered_at` is when the stacking change
  // that covered it was seen. Returns when to raise: `covered_at` or later.
  // Counts as the answer to the last raise when it is the first cover since
  // that raise and came within kAnswerWindow of it.
  int64_t raise_at(int64_t covered_at);
  // The strip raised itself at `now`.
  void raised(int64_t now);

  int64_t interval() const { return interval_; }

 private:
  std::optional<int64_t> last_raise_;
  bool judged_ = true;  // whether the last raise's answer has been judged
  int64_t interval_ = kMinRaiseInterval;
};

}  // namespace orv
