// The scroll loop and the text direction, on a real canvas.
#include <gtest/gtest.h>

#include "support/ticker_fixture.hpp"
#include "ticker/layout_rules.hpp"

namespace orv::test {
namespace {

class Scroll : public TickerTest {
 protected:
  // One step of the scroll loop, run by hand. The tests that tick set a step
  // every 100 s and process no events: the loop's own timer never fires.
  void tick() { ticker->scroll_text(); }
  double text_x() { return coords(ticker->strip().text_id())[0]; }
  double text_y() { return coords(ticker->strip().text_id())[1]; }
};

TEST_F(Scroll, LeftWrapsToTheRightEdgeOnceTheTextHasLeft) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 100000, "text_content": "ab"})");
  const int W = screen_width();
  // Put the text just about to leave the strip.
  tk->call({t.strip().canvas, "coords", t.strip().text_id(), -1000, 30});
  tk->call({t.strip().canvas, "coords", t.strip().text_shadow_id(), -997, 33});
  tick();
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{W - 1.0, 30}));
  EXPECT_EQ(coords(t.strip().text_shadow_id()), (std::vector<double>{W + 2.0, 33}));
}

TEST_F(Scroll, RightComesBackWholeAtTheLeftEdge) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 100000, "text_direction": "right"})");
  const int W = screen_width();
  tk->call({t.strip().canvas, "coords", t.strip().text_id(), W + 5, 30});
  tk->call({t.strip().canvas, "coords", t.strip().text_shadow_id(), W + 8, 33});
  tick();
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{1, 30}));
  EXPECT_EQ(coords(t.strip().text_shadow_id()), (std::vector<double>{4, 33}));
}

TEST_F(Scroll, UpAndDownWrapWithoutAStepAndReCentre) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 100000, "text_direction": "up"})");
  const int cx = screen_width() / 2;
  tk->call({t.strip().canvas, "coords", t.strip().text_id(), cx, -100});
  tick();
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{double(cx), 60}));
  EXPECT_EQ(coords(t.strip().text_shadow_id()), (std::vector<double>{cx + 3.0, 63}));
  tick();
  EXPECT_EQ(text_y(), 59);

  t.set_text_direction(Direction::down);
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{double(cx), 0}));
  tick();
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{double(cx), 1}));
  EXPECT_EQ(coords(t.strip().text_shadow_id()), (std::vector<double>{cx + 3.0, 4}));
  tk->call({t.strip().canvas, "coords", t.strip().text_id(), cx, 200});
  tick();
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{double(cx), 0}));
}

TEST_F(Scroll, MultiLineTextWrapsOnlyWhenTheWholeBlockHasLeft) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 100000, "text_direction": "up", "text_content": "one\ntwo\nthree"})");
  const int cx = screen_width() / 2;
  auto box = bbox(t.strip().text_id());
  int block = box[3] - box[1];
  ASSERT_GT(block, 60);  // three lines are taller than the strip
  // Bottom edge at 0: touching, not gone.
  double y = -block / 2.0 + 1;
  tk->call({t.strip().canvas, "coords", t.strip().text_id(), cx, y});
  while (bbox(t.strip().text_id())[3] >= 0) {
    tick();
    ASSERT_NE(text_y(), 60) << "wrapped before the block had left";
  }
  tick();
  EXPECT_EQ(text_y(), 60);
}

TEST_F(Scroll, EmptyTextStillTravelsAndWraps) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 100000, "text_content": ""})");
  auto box = bbox(t.strip().text_id());
  ASSERT_EQ(box.size(), 4u);
  tk->call({t.strip().canvas, "coords", t.strip().text_id(), -10, 30});
  tick();
  EXPECT_EQ(text_x(), screen_width() - 1);
}

TEST_F(Scroll, ADirectionChangeMidPassRestartsTheTextAndKeepsOneChain) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 10})");
  pump(300);
  double before = text_x();
  t.set_text_direction(Direction::right);
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{0, 30}));
  EXPECT_EQ(itemcget(t.strip().text_id(), "-anchor"), "w");
  // Still one chain of ticks: about 1 px per 10 ms, not twice that.
  auto start = std::chrono::steady_clock::now();
  pump(500);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  double moved = text_x();
  EXPECT_LE(moved, ms / 10 + 2);
  EXPECT_GE(moved, 10);
  EXPECT_LT(before, screen_width());
}

TEST_F(Scroll, AnUnknownDirectionStandsStillButTheLoopRuns) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 10, "text_direction": "sideways"})");
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{0, 30}));
  EXPECT_EQ(itemcget(t.strip().text_id(), "-anchor"), "w");
  pump(100);
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{0, 30}));
  // The loop is alive: a known direction set now moves the text.
  t.set_text_direction(Direction::left);
  pump(100);
  EXPECT_LT(text_x(), screen_width() - 2);
}

TEST_F(Scroll, ANewSpeedAppliesFromTheNextArmedTick) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 400})");
  pump(20);
  double x0 = text_x();
  t.settings().strip.scroll_speed = 10;
  // The pending tick keeps its 400 ms: nothing moves for a while.
  pump(200);
  EXPECT_EQ(text_x(), x0);
  // Then 10 ms ticks: more than ten pixels well before the old speed would
  // have moved five (a slow machine may take a while over them).
  EXPECT_TRUE(pump_until([&] { return text_x() < x0 - 10; }, 2000)) << text_x();
}

TEST_F(Scroll, AFailingTickIsReportedOnceAndTheLoopGoesOn) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 10})");
  pump(150);  // the loaded effects have been applied
  // Without its canvas every tick fails at its first call.
  tk->call({"destroy", t.strip().canvas});
  testing::internal::CaptureStdout();
  pump(200);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Scroll tick error: invalid command name \".c\"\n");
  // The chain of ticks survived: a canvas back in place scrolls again.
  tk->call({"canvas", t.strip().canvas});
  // A new canvas numbers its items from 1 again: the same ids as the ticker's.
  ASSERT_EQ(tk->call({t.strip().canvas, "create", "text", 500, 33, "-text", "x"}).as_int(), t.strip().text_shadow_id());
  ASSERT_EQ(tk->call({t.strip().canvas, "create", "text", 497, 30, "-text", "x"}).as_int(), t.strip().text_id());
  EXPECT_TRUE(pump_until([&] { return text_x() < 490; }, 2000)) << text_x();
}

TEST_F(Scroll, FontChangesReLayoutOnlyBeyondFivePixels) {
  TextTicker& t = make_ticker();
  // 24 -> 31: 60 -> 57, three pixels: nothing changes.
  t.settings().strip.font_size = 31;
  t.update_text();
  EXPECT_EQ(t.strip().height(), 60);
  // 40 gives 68 (8 px): re-laid out.
  t.settings().strip.font_size = 40;
  t.update_text();
  EXPECT_EQ(t.strip().height(), 68);
  tk->update_idletasks();
  EXPECT_EQ(cget(t.strip().canvas, "-height"), "68");
  EXPECT_EQ(coords(t.strip().text_id())[1], 34);
  EXPECT_EQ(coords(t.strip().text_shadow_id())[1], 37);
  // 68 -> 63 (size 36: 43 + 20): exactly five, nothing.
  t.settings().strip.font_size = 36;
  t.update_text();
  EXPECT_EQ(t.strip().height(), 68);
  // 68 -> 62 (size 35: 42 + 20): six, re-laid out.
  t.settings().strip.font_size = 35;
  t.update_text();
  EXPECT_EQ(t.strip().height(), 62);
}

TEST_F(Scroll, AReLayoutReturnsTheStripToTheLeftEdgeAndKeepsTheExpandedProportion) {
  TextTicker& t = make_ticker();
  tk->call({"wm", "geometry", ".", "+200+150"});
  tk->update();
  t.toggle_expand();
  tk->update();
  EXPECT_EQ(window_height(), 90);
  t.settings().strip.font_size = 100;
  t.update_text();
  tk->update();
  // 150, or more where the font's letters need it (Windows' larger points).
  const int h =
      std::max(150, layout::ticker_height_for(100, tk->call({"font", "metrics", t.font(), "-linespace"}).as_int()));
  EXPECT_EQ(t.strip().height(), h);
  EXPECT_EQ(window_height(), layout::expanded_height(h));
  EXPECT_EQ(window_x(), 0);
  EXPECT_EQ(window_y(), 150);
}

TEST_F(Scroll, TheShadowKeepsItsColourUntilTheNextRefresh) {
  TextTicker& t = make_ticker();
  t.settings().strip.bg_color = "red";
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-fill"), "#333333");
  t.update_text();
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-fill"), "#000000");
}

}  // namespace
}  // namespace orv::test

namespace orv::test {
namespace {

// A speed of 0 (only a hand-edited file holds one) re-arms each tick for the
// next pass; the drawing must still get its turn.
TEST_F(Scroll, ASpeedOfZeroScrollsFastAndStillLetsTheStripRedraw) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 0})");
  double x0 = coords(t.strip().text_id())[0];
  int idle_runs = 0;
  tk::Command marker = tk->command([&](const tk::Args&) { ++idle_runs; });
  tk->call({"after", "idle", marker.name()});
  // 100 px is 100 ticks, a second at the default speed; at 0 it is a fraction
  // of that on a quiet machine and more on a busy one, so wait for the distance.
  EXPECT_TRUE(pump_until([&] { return coords(t.strip().text_id())[0] < x0 - 100; }, 5000))
      << coords(t.strip().text_id())[0];
  EXPECT_EQ(idle_runs, 1);
}

}  // namespace
}  // namespace orv::test
