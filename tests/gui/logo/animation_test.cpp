// The spin and the roll on a real canvas, and the menu entries that drive
// them, at any moment of either animation.
#include <gtest/gtest.h>

#include <chrono>

#include "logo_fixture.hpp"

namespace orv::test {
namespace {

using Clock = std::chrono::steady_clock;
long ms_since(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class Animation : public LogoTest {
 protected:
  // A 200 x 100 logo (120 x 60 on the strip; red left, blue right) with the
  // given mode and interval.
  TextTicker& animated(const std::string& mode, int interval_ms, const std::string& more = "") {
    return ticker_with_logo(halves_picture(dir, "logo.png", 200, 100),
                            ", \"logo_animation_mode\": " + settings::quote(mode) +
                                ", \"logo_animation_interval\": " + std::to_string(interval_ms) + more);
  }
  Logo& logo() { return ticker->logo(); }

  // Pumps events until the running spin ends; returns the size of the logo's
  // picture after each frame shown from now on, in order. `at_step` runs
  // after the frame of step k - 1 is shown, with k.
  std::vector<std::pair<int, int>> watch_spin(const std::function<void(int)>& at_step = {}) {
    Logo& l = logo();
    std::vector<std::pair<int, int>> sizes;
    std::optional<int> last = l.spin_step();
    auto note = [&] {
      std::optional<int> now = l.spin_step();
      if (now && now != last) {
        EXPECT_EQ(*now, last.value_or(0) + 1) << "a frame was skipped";
        sizes.push_back(photo_size(l.photo()->name()));
        if (at_step) at_step(*now);
      }
      last = now;
      return !now.has_value();
    };
    EXPECT_TRUE(pump_until(note, 15000));
    return sizes;
  }

  std::pair<int, int> photo_size(const tk::Obj& photo) {
    return {tk->call({"image", "width", photo}).as_int(), tk->call({"image", "height", photo}).as_int()};
  }

  // Runs roll frames by hand until frame f is the next one.
  void step_to(int f) {
    Logo& l = logo();
    while (l.logo_scroll_state() == RollState::transitioning && l.logo_transition_current_frame() < f)
      l.animate_transition();
    ASSERT_EQ(l.logo_transition_current_frame(), f);
  }

  void set_enabled(bool on) {
    ticker->logo_anim_var.set(on);
    logo().toggle_logo_animation();
  }

  bool transitioning_with_two_copies() {
    return logo().logo_scroll_state() == RollState::transitioning && logo().roll_items().size() == 2 &&
           logo().logo_transition_current_frame() >= 10;
  }
};

// ------------------------------------------------------------------ spin

TEST_F(Animation, SpinShowsSixtyOneFramesOfTheLogosSizeThenTheUnrotatedLogo) {
  const auto placed = Clock::now();
  TextTicker& t = animated("rotation", 200);
  Logo& l = logo();
  EXPECT_TRUE(l.spin_start_pending());
  EXPECT_EQ(itemcget(*l.logo_id(), "-state"), "");
  ASSERT_TRUE(pump_until([&] { return l.logo_rotating(); }));
  EXPECT_GE(ms_since(placed), 200);

  // Frame 0 is shown as the spin begins, the other 60 every 15 ms or more.
  const auto began = Clock::now();
  ASSERT_EQ(l.spin_step(), 1);
  std::vector<std::pair<int, int>> sizes{photo_size(l.photo()->name())};
  std::vector<int> top, bottom;
  for (const auto& s : watch_spin([&](int k) {
         if (k == 16) {  // frame 15, 90 degrees clockwise: the red left half now on top
           top = photo_pixel(l.photo()->name(), 60, 10);
           bottom = photo_pixel(l.photo()->name(), 60, 50);
         }
       }))
    sizes.push_back(s);
  EXPECT_GE(ms_since(began), 60 * 15);
  ASSERT_EQ(sizes.size(), 61u);
  for (const auto& s : sizes) EXPECT_EQ(s, std::make_pair(120, 60));
  EXPECT_TRUE(near(top, 255, 0, 0, 8));
  EXPECT_TRUE(near(bottom, 0, 0, 255, 8));

  // The end: the unrotated logo, and the next spin one interval later.
  EXPECT_FALSE(l.logo_rotating());
  EXPECT_EQ(photo_pixel(l.photo()->name(), 20, 30), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(photo_pixel(l.photo()->name(), 100, 30), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(item_image(*l.logo_id()), l.photo()->name().str());
  EXPECT_TRUE(l.spin_start_pending());
  EXPECT_FALSE(l.logo_scroll_active());
  EXPECT_EQ(canvas_items().size(), 4u);
  (void)t;
}

TEST_F(Animation, SwitchingOffDuringASpinLetsTheTurnCompleteAndNoOtherFollow) {
  animated("rotation", 100);
  Logo& l = logo();
  ASSERT_TRUE(pump_until([&] { return l.spin_step() >= 5; }));
  set_enabled(false);
  EXPECT_FALSE(l.logo_rotating());
  EXPECT_TRUE(l.spin_frame_pending());
  EXPECT_EQ(watch_spin().size(), 56u);  // frames 5 to 60 still come
  EXPECT_FALSE(l.spin_start_pending());
  EXPECT_EQ(photo_pixel(l.photo()->name(), 20, 30), (std::vector<int>{255, 0, 0}));
  pump(300);
  EXPECT_FALSE(l.spin_step());
  EXPECT_FALSE(l.spin_start_pending());
}

TEST_F(Animation, MenuChoicesDuringASpinNeverStartASecondOne) {
  animated("rotation", 100);
  Logo& l = logo();
  ASSERT_TRUE(pump_until([&] { return l.spin_step() >= 3; }));
  // Off and on, rotation chosen again, a new interval: each clears the spin
  // flag, and none may start a second turn beside the running one.
  set_enabled(false);
  set_enabled(true);
  l.set_logo_animation_mode(LogoMode::rotation);
  questions.numbers.push_back(5.0);
  l.set_logo_animation_interval();
  EXPECT_EQ(ticker->settings().logo.logo_animation_interval, 5000);
  l.rotate_logo_360();  // a start that fired now would do nothing
  const auto sizes = watch_spin();
  EXPECT_EQ(sizes.size(), 58u);  // frames 3 to 60, one turn
  // One start, an interval after the end.
  EXPECT_TRUE(l.spin_start_pending());
  EXPECT_FALSE(l.logo_rotating());
}

TEST_F(Animation, ChoosingAnotherModeDuringASpinEndsTheSpinsAfterThisTurn) {
  for (const LogoMode mode : {LogoMode::none, LogoMode::upward_scroll}) {
    SCOPED_TRACE(name_of(mode));
    animated("rotation", 100);
    Logo& l = logo();
    ASSERT_TRUE(pump_until([&] { return l.spin_step() >= 2; }));
    l.set_logo_animation_mode(mode);
    EXPECT_TRUE(l.spin_frame_pending());
    // The roll starts beside the turn that completes.
    const bool roll = mode == LogoMode::upward_scroll;
    EXPECT_EQ(itemcget(*l.logo_id(), "-state"), roll ? "hidden" : "normal");
    EXPECT_EQ(l.roll_items().size(), roll ? 1u : 0u);
    watch_spin();
    EXPECT_FALSE(l.spin_start_pending());
    EXPECT_EQ(photo_pixel(l.photo()->name(), 20, 30), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(l.logo_scroll_active(), roll);
    pump(150);
    EXPECT_FALSE(l.spin_step());
    restart();
  }
}

TEST_F(Animation, ALogoPlacedDuringASpinTurnsOnAtItsNewSize) {
  // A new picture, then a font change that re-places at a new height: the
  // rest of the turn shows each new logo at once, at its own size (never cut
  // to the old one, never larger than the strip), the end shows the newest
  // logo unrotated.
  TextTicker& t = animated("rotation", 600000);
  Logo& l = logo();
  l.rotate_logo_360();
  const std::string square = plain_picture(dir, "square.png", 100, 100, "#00ff00");
  const auto sizes = watch_spin([&](int k) {
    if (k == 10) {
      questions.files.push_back(square);
      l.load_logo();
      EXPECT_TRUE(l.spin_frame_pending());
    }
    if (k == 30) {
      t.settings().strip.font_size = 40;
      t.update_text();
      ASSERT_EQ(l.logo_original_image()->height, 68);
    }
  });
  ASSERT_EQ(sizes.size(), 60u);  // frame 0 was shown by rotate_logo_360
  // sizes[i] is frame i + 1's: frames 1-9 the first logo, 10-29 the square
  // at 60, 30-60 the square at 68.
  for (size_t i = 0; i < sizes.size(); ++i) {
    const auto expect = i < 9 ? std::make_pair(120, 60) : i < 29 ? std::make_pair(60, 60) : std::make_pair(68, 68);
    EXPECT_EQ(sizes[i], expect) << "frame " << i + 1;
  }
  EXPECT_EQ(photo_size(l.photo()->name()), std::make_pair(68, 68));
  EXPECT_EQ(photo_pixel(l.photo()->name(), 34, 34), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(item_image(*l.logo_id()), l.photo()->name().str());
  EXPECT_EQ(coords(*l.logo_id()), (std::vector<double>{5, 34}));
  EXPECT_TRUE(l.spin_start_pending());
}

// ------------------------------------------------------------------ roll

TEST_F(Animation, RollRestsOneIntervalThenRisesIntoPlaceAndRestsAgain) {
  const auto placed = Clock::now();
  animated("upward_scroll", 300);
  Logo& l = logo();
  // Only the roll's copy shows; the logo item is hidden under it.
  EXPECT_EQ(itemcget(*l.logo_id(), "-state"), "hidden");
  ASSERT_EQ(l.roll_items().size(), 1u);
  const int resting = l.roll_items()[0];
  EXPECT_EQ(coords(resting), (std::vector<double>{5, 30}));
  EXPECT_EQ(l.logo_scroll_state(), RollState::paused);
  EXPECT_EQ(stack_index(resting), stack_index(*l.logo_clip_rect()) + 1);

  ASSERT_TRUE(pump_until([&] { return l.logo_scroll_state() == RollState::transitioning; }));
  EXPECT_GE(ms_since(placed), 300);
  const auto began = Clock::now();
  size_t most_copies = 0, most_images = 0;
  ASSERT_TRUE(pump_until(
      [&] {
        most_copies = std::max(most_copies, l.roll_items().size());
        most_images = std::max(most_images, roll_images());
        return l.logo_scroll_state() == RollState::paused;
      },
      15000));
  EXPECT_GE(ms_since(began), 180 * 16);
  EXPECT_EQ(l.logo_transition_current_frame(), 180);
  EXPECT_EQ(most_copies, 2u);
  EXPECT_EQ(most_images, 2u);
  ASSERT_EQ(l.roll_items().size(), 1u);
  EXPECT_FALSE(item_exists(resting));
  EXPECT_EQ(coords(l.roll_items()[0]), (std::vector<double>{5, 30}));
  EXPECT_EQ(roll_images(), 1u);
  EXPECT_TRUE(l.roll_step_pending());
  EXPECT_EQ(itemcget(*l.logo_id(), "-state"), "hidden");
}

TEST_F(Animation, RollFramesPutBothCopiesWhereTheEasingSays) {
  // A square logo: L = H = 60. The outgoing copy leaves 30 by -120e, the
  // incoming one rises from 90 to 30 by -60e.
  TextTicker& t =
      ticker_with_logo(plain_picture(dir, "sq.png", 100, 100, "#00ff00"), R"(, "logo_animation_interval": 600000)");
  Logo& l = logo();
  const int outgoing = l.roll_items()[0];
  const int images = image_count();
  l.start_transition();  // what the pause's timer calls; runs frame 0
  ASSERT_EQ(l.roll_items().size(), 2u);
  const int incoming = l.roll_items()[1];
  EXPECT_EQ(l.logo_transition_start_y(), 30);
  EXPECT_EQ(l.logo_transition_target_y(), -90);
  EXPECT_EQ(coords(incoming), (std::vector<double>{5, 90}));
  EXPECT_EQ(coords(outgoing), (std::vector<double>{5, 30}));
  EXPECT_EQ(image_count(), images + 1);
  // Stacked directly above the clip box, under the hidden logo item.
  EXPECT_EQ(stack_index(incoming), stack_index(*l.logo_clip_rect()) + 1);
  EXPECT_EQ(stack_index(*l.logo_id()), static_cast<int>(canvas_items().size()) - 1);

  auto e = [](int f) { return 1 - (1 - f / 180.0) * (1 - f / 180.0); };
  for (int f : {53, 90, 170}) {
    SCOPED_TRACE(f);
    step_to(f);
    l.animate_transition();
    EXPECT_NEAR(coords(incoming)[1], 90 - 60 * e(f), 1e-9);
    EXPECT_NEAR(coords(outgoing)[1], 30 - 120 * e(f), 1e-9);
    EXPECT_EQ(coords(incoming)[0], 5);
  }

  // Frame 171: the outgoing copy and its picture go.
  l.animate_transition();
  EXPECT_NEAR(coords(incoming)[1], 90 - 60 * e(171), 1e-9);
  EXPECT_FALSE(item_exists(outgoing));
  ASSERT_EQ(l.roll_items().size(), 1u);
  EXPECT_EQ(l.roll_items()[0], incoming);
  EXPECT_EQ(roll_images(), 1u);
  EXPECT_EQ(image_count(), images);

  step_to(179);
  l.animate_transition();
  EXPECT_NEAR(coords(incoming)[1], 90 - 60 * e(179), 1e-9);
  EXPECT_EQ(l.logo_scroll_state(), RollState::transitioning);

  // Frame 180 is the end: in place at H / 2, and the next rest begins.
  l.animate_transition();
  EXPECT_EQ(coords(incoming), (std::vector<double>{5, 30}));
  EXPECT_EQ(l.logo_scroll_state(), RollState::paused);
  EXPECT_TRUE(l.roll_step_pending());
  EXPECT_EQ(canvas_items().size(), 5u);
  (void)t;
}

TEST_F(Animation, SwitchingOffDuringARollRemovesBothCopiesAndShowsTheLogo) {
  animated("upward_scroll", 100);
  Logo& l = logo();
  const int images = image_count();
  ASSERT_TRUE(pump_until([&] { return transitioning_with_two_copies(); }));
  const int a = l.roll_items()[0], b = l.roll_items()[1];

  set_enabled(false);
  EXPECT_FALSE(ticker->settings().logo.logo_animation_enabled);
  EXPECT_FALSE(item_exists(a));
  EXPECT_FALSE(item_exists(b));
  EXPECT_TRUE(l.roll_items().empty());
  EXPECT_EQ(roll_images(), 0u);
  EXPECT_EQ(l.logo_scroll_state(), RollState::stopped);
  EXPECT_FALSE(l.logo_scroll_active());
  EXPECT_FALSE(l.roll_step_pending());
  EXPECT_EQ(itemcget(*l.logo_id(), "-state"), "normal");
  EXPECT_EQ(image_count(), images - 1);
  pump(300);
  EXPECT_EQ(canvas_items().size(), 4u);

  // On again: the still logo hides and a copy rests in its place.
  set_enabled(true);
  EXPECT_EQ(itemcget(*l.logo_id(), "-state"), "hidden");
  ASSERT_EQ(l.roll_items().size(), 1u);
  EXPECT_EQ(coords(l.roll_items()[0]), (std::vector<double>{5, 30}));
  EXPECT_EQ(l.logo_scroll_state(), RollState::paused);
}

TEST_F(Animation, ChoosingAModeDuringARoll) {
  struct Case {
    LogoMode mode;
    std::string logo_state;
    size_t copies;
    bool spin_armed;
  };
  for (const Case& c : std::vector<Case>{{LogoMode::rotation, "normal", 0, true},
                                         {LogoMode::none, "normal", 0, false},
                                         {LogoMode::upward_scroll, "hidden", 1, false}}) {
    SCOPED_TRACE(name_of(c.mode));
    animated("upward_scroll", 150);
    Logo& l = logo();
    ASSERT_TRUE(pump_until([&] { return transitioning_with_two_copies(); }));
    const int a = l.roll_items()[0], b = l.roll_items()[1];
    const auto chosen = Clock::now();
    l.set_logo_animation_mode(c.mode);
    EXPECT_EQ(ticker->settings().logo.logo_animation_mode, c.mode);
    EXPECT_FALSE(item_exists(a));
    EXPECT_FALSE(item_exists(b));
    EXPECT_EQ(itemcget(*l.logo_id(), "-state"), c.logo_state);
    EXPECT_EQ(l.roll_items().size(), c.copies);
    EXPECT_EQ(roll_images(), c.copies);
    EXPECT_EQ(l.spin_start_pending(), c.spin_armed);
    EXPECT_EQ(photo_pixel(l.photo()->name(), 20, 30), (std::vector<int>{255, 0, 0}));
    if (c.mode == LogoMode::upward_scroll) {
      // Restarted: one copy at rest in the middle, a full rest before the next rise.
      EXPECT_EQ(coords(l.roll_items()[0]), (std::vector<double>{5, 30}));
      EXPECT_EQ(l.logo_scroll_state(), RollState::paused);
      ASSERT_TRUE(pump_until([&] { return l.logo_scroll_state() == RollState::transitioning; }));
      EXPECT_GE(ms_since(chosen), 150);
    } else {
      EXPECT_FALSE(l.roll_step_pending());
      EXPECT_EQ(l.logo_scroll_state(), RollState::stopped);
      pump(200);
      EXPECT_EQ(canvas_items().size(), 4u);
    }
    restart();
  }
}

TEST_F(Animation, ModesChosenWhileAnimationsAreOffAreOnlyStored) {
  TextTicker& t = animated("upward_scroll", 100, R"(, "logo_animation_enabled": false)");
  Logo& l = logo();
  for (const LogoMode mode : {LogoMode::rotation, LogoMode::upward_scroll, LogoMode::none}) {
    l.set_logo_animation_mode(mode);
    EXPECT_EQ(t.settings().logo.logo_animation_mode, mode);
    EXPECT_FALSE(l.spin_start_pending());
    EXPECT_FALSE(l.logo_scroll_active());
    EXPECT_EQ(itemcget(*l.logo_id(), "-state"), "");
  }
  pump(250);
  EXPECT_EQ(canvas_items().size(), 4u);
}

TEST_F(Animation, ALogoPlacedDuringARollLeavesTheRunGoing) {
  TextTicker& t = animated("upward_scroll", 600000);
  Logo& l = logo();
  const int resting = l.roll_items()[0];
  const std::string old_picture = item_image(resting);

  // A new picture while the copy rests: the copy shows it at once, at its
  // size, in the middle of the strip; the run goes on.
  questions.files.push_back(plain_picture(dir, "square.png", 100, 100, "#00ff00"));
  l.load_logo();
  EXPECT_TRUE(l.logo_scroll_active());
  EXPECT_EQ(itemcget(*l.logo_id(), "-state"), "hidden");
  ASSERT_EQ(l.roll_items().size(), 1u);
  EXPECT_EQ(l.roll_items()[0], resting);
  EXPECT_EQ(item_image(resting), old_picture);
  EXPECT_EQ(tk->call({"image", "width", old_picture}).as_int(), 60);
  EXPECT_EQ(photo_pixel(old_picture, 30, 30), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(coords(resting), (std::vector<double>{5, 30}));
  // The new clip box sits below the copy: still directly above the text.
  EXPECT_EQ(stack_index(*l.logo_clip_rect()), stack_index(t.strip().text_id()) + 1);

  l.start_transition();
  ASSERT_EQ(l.roll_items().size(), 2u);
  const int incoming = l.roll_items()[1];
  EXPECT_EQ(tk->call({"image", "width", item_image(incoming)}).as_int(), 60);
  EXPECT_EQ(photo_pixel(item_image(incoming), 30, 30), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(coords(incoming), (std::vector<double>{5, 90}));

  // A height change in mid-transition: the run goes on at the new height.
  step_to(100);
  t.settings().strip.font_size = 40;
  t.update_text();
  ASSERT_EQ(t.strip().height(), 68);
  pump(50);  // the window takes its new size; the frame timer may run a few frames
  EXPECT_TRUE(l.logo_scroll_active());
  EXPECT_EQ(l.logo_scroll_state(), RollState::transitioning);
  EXPECT_EQ(l.roll_items().size(), 2u);
  EXPECT_EQ(l.logo_original_image()->height, 68);
  // Both copies in flight show the logo at the new height at once.
  for (int copy : l.roll_items()) EXPECT_EQ(tk->call({"image", "height", item_image(copy)}).as_int(), 68);
  step_to(180);
  l.animate_transition();
  ASSERT_EQ(l.roll_items().size(), 1u);
  EXPECT_EQ(l.roll_items()[0], incoming);
  EXPECT_EQ(coords(incoming), (std::vector<double>{5, 34}));
  EXPECT_EQ(l.logo_scroll_state(), RollState::paused);
  // The next transition's copy is the re-placed logo, 68 high.
  l.start_transition();
  EXPECT_EQ(tk->call({"image", "height", item_image(l.roll_items()[1])}).as_int(), 68);
  EXPECT_EQ(coords(l.roll_items()[1]), (std::vector<double>{5, 68 + 34}));
}

// ------------------------------------------------------------------ interval

TEST_F(Animation, TheIntervalPromptStoresWholeMillisecondsAndRestartsTheRest) {
  TextTicker& t = animated("upward_scroll", 30000);
  Logo& l = logo();
  const int resting = l.roll_items()[0];

  l.set_logo_animation_interval();  // cancelled
  ASSERT_EQ(questions.asked_numbers.size(), 1u);
  const NumberQuestion& q = questions.asked_numbers[0];
  EXPECT_EQ(q.title, "Animation Interval");
  EXPECT_EQ(q.prompt, "Enter animation interval in seconds (e.g., 45 for 45 seconds):");
  EXPECT_EQ(q.initial, 30.0);
  EXPECT_FALSE(q.whole);
  EXPECT_EQ(q.min, 5.0);
  EXPECT_EQ(q.max, 300.0);
  EXPECT_EQ(t.settings().logo.logo_animation_interval, 30000);
  EXPECT_EQ(l.roll_items()[0], resting);

  questions.numbers.push_back(12.3456);
  l.set_logo_animation_interval();
  EXPECT_EQ(t.settings().logo.logo_animation_interval, 12345);
  EXPECT_EQ(questions.asked_numbers.back().initial, 30.0);
  // A new run: a fresh copy at rest, the full new interval ahead.
  ASSERT_EQ(l.roll_items().size(), 1u);
  EXPECT_NE(l.roll_items()[0], resting);
  EXPECT_FALSE(item_exists(resting));
  EXPECT_EQ(l.logo_scroll_state(), RollState::paused);
  EXPECT_TRUE(l.roll_step_pending());

  l.set_logo_animation_interval();
  EXPECT_EQ(questions.asked_numbers.back().initial, 12.345);

  // Rotation: the interval re-arms the spin; with animations off it is only stored.
  l.set_logo_animation_mode(LogoMode::rotation);
  questions.numbers.push_back(7.5);
  l.set_logo_animation_interval();
  EXPECT_EQ(t.settings().logo.logo_animation_interval, 7500);
  EXPECT_TRUE(l.spin_start_pending());
  set_enabled(false);
  questions.numbers.push_back(60);
  l.set_logo_animation_interval();
  EXPECT_EQ(t.settings().logo.logo_animation_interval, 60000);
  EXPECT_FALSE(l.spin_start_pending());
  EXPECT_FALSE(l.logo_scroll_active());
}

// ------------------------------------------------------------------ soak

TEST_F(Animation, AHundredRollCyclesHoldNoMoreThanTheFirst) {
  // The pauses are real (50 ms from the settings file); the frames are run
  // by hand, as their timer would, to make a hundred cycles take seconds.
  animated("upward_scroll", 50);
  Logo& l = logo();
  ASSERT_TRUE(pump_until([&] { return l.logo_scroll_state() == RollState::transitioning; }));
  std::optional<size_t> items, images;
  std::optional<long> rss;
  size_t most_images = 0;
  for (int cycle = 0; cycle < 100; ++cycle) {
    ASSERT_TRUE(pump_until([&] { return l.logo_scroll_state() == RollState::transitioning; })) << cycle;
    while (l.logo_scroll_state() == RollState::transitioning) {
      l.animate_transition();
      most_images = std::max(most_images, roll_images());
      while (Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
      }
    }
    ASSERT_TRUE(l.logo_scroll_active());
    if (cycle == 1) {
      items = canvas_items().size();
      images = image_count();
      rss = resident_kib();
    } else if (cycle > 1) {
      ASSERT_EQ(canvas_items().size(), *items) << cycle;
      ASSERT_EQ(static_cast<size_t>(image_count()), *images) << cycle;
    }
  }
  EXPECT_EQ(most_images, 2u);
  EXPECT_EQ(roll_images(), 1u);
  EXPECT_EQ(*items, 5u);  // shadow, text, clip box, the resting copy, the hidden logo
#ifndef __SANITIZE_ADDRESS__
  // (AddressSanitizer holds freed memory back in quarantine: no bound there.)
  EXPECT_LT(resident_kib() - *rss, 8 * 1024) << "resident memory grew";
#endif
}

}  // namespace
}  // namespace orv::test
