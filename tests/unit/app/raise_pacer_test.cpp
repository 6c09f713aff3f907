// How often the strip raises itself: at once for an ordinary window, never
// more than a few times a second, and ever more rarely while another window
// answers every raise.
#include "app/raise_pacer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

// A window that raises itself `answer_ms` after each of the strip's raises,
// for `seconds`: the times at which the strip raises.
std::vector<int64_t> fight(int64_t answer_ms, int seconds) {
  RaisePacer pacer;
  std::vector<int64_t> raises;
  int64_t covered = 0;
  const int64_t end = int64_t{seconds} * 1000;
  while (covered < end) {
    const int64_t at = pacer.raise_at(covered);
    if (at >= end) break;
    pacer.raised(at);
    raises.push_back(at);
    covered = at + answer_ms;
  }
  return raises;
}

struct FightCase {
  const char* name;
  int64_t answer_ms;
  size_t most_raises_in_a_minute;
};

void PrintTo(const FightCase& c, std::ostream* os) { *os << c.name; }

class AFight : public testing::TestWithParam<FightCase> {};

TEST_P(AFight, BacksOffWhileTheOtherWindowKeepsAnswering) {
  const FightCase& c = GetParam();
  const auto raises = fight(c.answer_ms, 60);
  ASSERT_FALSE(raises.empty());
  EXPECT_EQ(raises.front(), 0) << "the first cover is answered at once";
  EXPECT_LE(raises.size(), c.most_raises_in_a_minute);
  for (size_t i = 1; i < raises.size(); ++i) {
    const int64_t gap = raises[i] - raises[i - 1];
    EXPECT_GE(gap, kMinRaiseInterval) << i;
    EXPECT_LE(gap, kMaxRaiseInterval + c.answer_ms) << i;
    if (i >= 2) {
      EXPECT_GE(gap, raises[i - 1] - raises[i - 2]) << "the gaps never shrink while it answers";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, AFight,
                         testing::ValuesIn(std::vector<FightCase>{
                             // 250 ms, then doubling from 500 ms up to 16 s: 0, .5, 1.5, 3.5, 7.5, 15.5, 31.5, 47.5 s.
                             {"AtOnce", 0, 8},
                             {"WithinAMillisecond", 1, 8},
                             {"JustInsideTheAnswerWindow", kAnswerWindow - 1, 9},
                             // Slower than that: every cover is an ordinary one, raised at once, so
                             // the rate is the other window's own.
                             {"AfterTheAnswerWindow", kAnswerWindow, 60},
                             {"EveryFewSeconds", 3000, 20},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RaisePacer, AnOrdinaryCoverAfterAFightIsRaisedAtOnceAgain) {
  RaisePacer pacer;
  int64_t t = 0;
  for (int i = 0; i < 10; ++i) {  // a fight that reached the ceiling
    t = pacer.raise_at(t);
    pacer.raised(t);
    t += 1;
  }
  EXPECT_EQ(pacer.interval(), kMaxRaiseInterval);
  const int64_t last = t - 1;
  // The fight is over; a window covers the strip later than an answer would.
  const int64_t later = last + kAnswerWindow + 500;
  EXPECT_EQ(pacer.raise_at(later), later);
  EXPECT_EQ(pacer.interval(), kMinRaiseInterval);
  pacer.raised(later);
  // And the next ordinary cover a while later too.
  EXPECT_EQ(pacer.raise_at(later + 5000), later + 5000);
}

TEST(RaisePacer, CoversBeforeTheNextRaiseAreJudgedOnce) {
  RaisePacer pacer;
  pacer.raised(0);
  EXPECT_EQ(pacer.raise_at(10), 500);  // answered: the interval doubles once
  // Asked again before raising (a re-check): the same answer, no second doubling.
  EXPECT_EQ(pacer.raise_at(20), 500);
  EXPECT_EQ(pacer.interval(), 500);
}

}  // namespace
}  // namespace orv
