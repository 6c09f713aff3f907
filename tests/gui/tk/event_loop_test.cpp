// The toolkit layer's timers, cross-thread posting and argument-vector calls
// on a real interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "support/ticker_fixture.hpp"
#include "tk/interp.hpp"
#include "tk/post.hpp"
#include "tk/timer.hpp"

namespace orv::test {
namespace {

using Clock = std::chrono::steady_clock;

using EventLoop = TickerTest;

TEST_F(EventLoop, ACancelledRestartedOrDestroyedTimerNeverRunsItsOldStep) {
  std::vector<std::string> ran;
  tk::Timer a, b;
  auto c = std::make_unique<tk::Timer>();
  a.start(5, [&] { ran.push_back("a-old"); });
  a.start(10, [&] { ran.push_back("a-new"); });  // replaces the pending step
  b.start(5, [&] { ran.push_back("b"); });
  b.cancel();
  c->start(5, [&] { ran.push_back("c"); });
  c.reset();
  EXPECT_TRUE(a.pending());
  EXPECT_FALSE(b.pending());
  ASSERT_TRUE(pump_until([&] { return !a.pending(); }));
  pump_until([] { return false; }, 50);
  EXPECT_EQ(ran, std::vector<std::string>{"a-new"});
}

TEST_F(EventLoop, StepsRunInTheOrderTheyAreDueAndMayReArmThemselves) {
  std::vector<int> order;
  tk::Timer t1, t2, t3;
  t3.start(30, [&] { order.push_back(3); });
  t1.start(10, [&] { order.push_back(1); });
  int repeats = 0;
  t2.start(20, [&] {
    order.push_back(2);
    if (++repeats < 3) t2.start(0, [&] { order.push_back(20); });
  });
  ASSERT_TRUE(pump_until([&] { return order.size() >= 4; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 20, 3}));
}

TEST_F(EventLoop, AStepNeverRunsMoreThanAMillisecondEarly) {
  // Waits end a little early to make up for late wake-ups, by at most 1 ms.
  std::vector<Clock::duration> gaps;
  tk::Timer t;
  Clock::time_point last = Clock::now();
  std::function<void()> step = [&] {
    auto now = Clock::now();
    gaps.push_back(now - last);
    last = now;
    if (gaps.size() < 60) t.start(10, step);
  };
  t.start(10, step);
  ASSERT_TRUE(pump_until([&] { return gaps.size() >= 60; }, 10000));
  for (auto g : gaps) EXPECT_GE(g, std::chrono::milliseconds(9));
}

// A loop re-armed with start_next keeps its period from each step's due time,
// however late the step ran, unless it fell further behind than a period or
// 50 ms, whichever is longer. (The periods are long beside a busy machine's
// delays; what counts is how late the step actually re-armed.)
TEST_F(EventLoop, ARepeatingStepKeepsItsPeriodFromWhenItWasDue) {
  struct Case {
    int period_ms, late_ms;  // how long after its due time the step re-arms
  };
  const Case cases[] = {{100, 0}, {100, 40}, {100, 150}, {100, 300}, {10, 30}, {10, 45}, {10, 120}};
  auto now_us = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.period_ms) + " ms, " + std::to_string(c.late_ms) + " ms late");
    const int64_t period_us = int64_t{c.period_ms} * 1000;
    const int64_t window_us = std::max<int64_t>(period_us, 50000);
    tk::Timer t;
    bool done = false;
    t.start(c.period_ms, [&] {
      const int64_t due = t.due_us();
      while (now_us() < due + int64_t{c.late_ms} * 1000) {
      }  // a step that takes this long
      const int64_t before = now_us();
      t.start_next(c.period_ms, [] {});
      const int64_t after = now_us();
      if (due + period_us >= after - window_us) {
        EXPECT_EQ(t.due_us(), due + period_us);  // made up from when it was due
      } else if (due + period_us < before - window_us) {
        EXPECT_GE(t.due_us(), before + period_us);  // a stall: counted from now
        EXPECT_LE(t.due_us(), after + period_us);
      }
      done = true;
    });
    ASSERT_TRUE(pump_until([&] { return done; }));
  }
}

TEST_F(EventLoop, WorkPostedFromAnotherThreadRunsOnTheUiThreadPromptly) {
  std::thread::id ran_on;
  bool done = false;
  auto posted = Clock::now();
  std::thread([&] {
    posted = Clock::now();
    tk::post_to_ui([&] {
      ran_on = std::this_thread::get_id();
      done = true;
    });
  }).join();
  // Block in the event loop: the post must wake it.
  auto start = Clock::now();
  while (!done && Clock::now() - start < std::chrono::seconds(2)) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  ASSERT_TRUE(done);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_LT(Clock::now() - posted, std::chrono::milliseconds(200));
}

TEST_F(EventLoop, WorkPostedAfterTheInterpreterIsGoneIsDropped) {
  tk.reset();
  bool ran = false;
  tk::post_to_ui([&] { ran = true; });
  tk = std::make_unique<tk::Interp>();
  pump_until([] { return false; }, 50);
  EXPECT_FALSE(ran);
}

TEST_F(EventLoop, CallsPassDataAsWordsNeverAsScript) {
  const std::string hostile = "[error boom] $x {unbalanced \\";
  tk::Obj result = tk->call({"string", "length", hostile});
  EXPECT_EQ(result.as_int(), static_cast<int>(hostile.size()));
  tk->call({"set", "::v", hostile});
  EXPECT_EQ(tk->call({"set", "::v"}).str(), hostile);
  EXPECT_THROW(tk->call({"no_such_command", hostile}), tk::TclError);
}

// A zero character is text like any other: it reaches Tcl whole, comes back
// unchanged from a value, a variable and a canvas item, and takes its place
// on the canvas instead of ending the text there.
TEST_F(EventLoop, TextWithAZeroCharacterCrossesWhole) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    int characters;
  };
  const std::vector<Case> cases{
      {"A\0B"s, 3}, {"\0"s, 1}, {"end\0"s, 4}, {"\0\0\xc3\xa9"s, 3}, {"\xc3\xa9\0\xe2\x82\xac"s, 3}};
  tk->call({"canvas", ".zero"});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(tk::Obj(c.text).str(), c.text);
    EXPECT_EQ(tk->call({"string", "length", c.text}).as_int(), c.characters);
    tk->call({"set", "::v", c.text});
    EXPECT_EQ(tk->call({"set", "::v"}).str(), c.text);
    const tk::Obj item = tk->call({".zero", "create", "text", 0, 0, "-text", c.text});
    EXPECT_EQ(tk->call({".zero", "itemcget", item, "-text"}).str(), c.text);
  }
  // "A\0B" is as wide as its three characters, not as "A".
  auto width = [&](const std::string& text) {
    const tk::Obj item = tk->call({".zero", "create", "text", 0, 0, "-text", text, "-font", "TkDefaultFont"});
    const auto box = tk->call({".zero", "bbox", item}).elements();
    return box.at(2).as_int() - box.at(0).as_int();
  };
  auto measure = [&](const std::string& text) { return tk->call({"font", "measure", "TkDefaultFont", text}).as_int(); };
  ASSERT_GE(measure("A\0B"s), measure("AB"));
  EXPECT_GE(width("A\0B"s), width("AB"));
  EXPECT_EQ(width("A\0B"s) - width("A"), measure("A\0B"s) - measure("A"));
}

TEST_F(EventLoop, ACommandThatThrowsIsContainedAndACommandMayDeleteItself) {
  tk::Command thrower = tk->command([](const tk::Args&) { throw std::runtime_error("inside"); });
  testing::internal::CaptureStdout();
  EXPECT_NO_THROW(tk->call({thrower.name()}));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Unexpected error: inside"), std::string::npos);

  auto self = std::make_unique<tk::Command>();
  int calls = 0;
  *self = tk->command([&](const tk::Args&) {
    ++calls;
    self.reset();  // the running callback stays alive until it returns
  });
  tk::Obj name = self->name();
  tk->call({name});
  EXPECT_EQ(calls, 1);
  EXPECT_THROW(tk->call({name}), tk::TclError);
}

// Each way of scheduling a step on the UI thread, with what a failure of the
// step is reported as.
struct Scheduling {
  const char* name;
  std::function<void(tk::Timer&, std::function<void()>)> schedule;
  std::string report;
};

TEST_F(EventLoop, WhatAStepThrowsIsReportedAndNeverReachesTcl) {
  const std::vector<Scheduling> ways = {
      {"timer", [](tk::Timer& t, std::function<void()> fn) { t.start(0, std::move(fn)); },
       "Unexpected error in timer: "},
      {"posted from a worker",
       [](tk::Timer&, std::function<void()> fn) { std::thread([&] { tk::post_to_ui(std::move(fn)); }).join(); },
       "Unexpected error in posted work: "},
  };
  struct Failure {
    std::function<void()> step;
    std::string description;
  };
  const std::vector<Failure> failures = {
      {[] { throw std::runtime_error("no such file"); }, "no such file"},
      {[] { throw 42; }, "unknown failure"},  // not even a std::exception
  };
  for (const auto& way : ways) {
    for (const auto& failure : failures) {
      SCOPED_TRACE(std::string(way.name) + ", " + failure.description);
      tk::Timer timer, next;
      bool after = false;
      testing::internal::CaptureStdout();
      way.schedule(timer, failure.step);
      // The loop goes on: a later step still runs.
      next.start(5, [&] { after = true; });
      const bool ran = pump_until([&] { return after; });
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_TRUE(ran);
      EXPECT_NE(out.find(way.report + failure.description), std::string::npos) << out;
    }
  }
}

#ifdef ORVANTA_THREAD_CHECKS
constexpr bool kThreadChecks = true;
#else
constexpr bool kThreadChecks = false;
#endif

TEST_F(EventLoop, TheToolkitEnteredFromAWorkerThreadEndsTheProcessInCheckingBuilds) {
  if (!kThreadChecks) GTEST_SKIP() << "the thread checks are compiled into debug and sanitizer builds";
  const std::vector<std::pair<const char*, std::function<void()>>> entries = {
      {"call",
       [&] {
         tk->call({"set", "::x", 1});
       }},
      {"try_call",
       [&] {
         tk->try_call({"set", "::x", 1});
       }},
      {"command", [&] { tk->command([](const tk::Args&) {}); }},
      {"update", [&] { tk->update(); }},
      {"screen_width", [&] { tk->screen_width(); }},
      {"raw", [&] { (void)tk->raw(); }},
      {"timer start",
       [] {
         tk::Timer t;
         t.start(0, [] {});
       }},
  };
  for (const auto& [name, enter] : entries) {
    SCOPED_TRACE(name);
    EXPECT_DEATH(std::thread(enter).join(), "toolkit used from a worker thread");
    // The same on the UI thread is fine.
    enter();
  }
}

}  // namespace
}  // namespace orv::test
