// The picture of what lies behind the strip, and its refresh after a drag.
#include "effects_fixture.hpp"

namespace orv::test {
namespace {

using Capture = EffectsTest;

Pixel at(const images::Rgb& pic, int x, int y) {
  const uint8_t* p = pic.pixels.data() + (static_cast<size_t>(y) * pic.width + x) * 3;
  return {p[0], p[1], p[2]};
}

// Pixels of the picture for which pred holds.
template <class Pred>
int count(const images::Rgb& pic, Pred pred) {
  int n = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) n += pred(at(pic, x, y));
  return n;
}

constexpr Pixel kBlack{0, 0, 0};
constexpr Pixel kMagenta{255, 0, 255};  // the strip's own colour in these tests

TEST_F(Capture, TheWallpaperIsWhatLiesBehindTheStrip) {
  ASSERT_EQ(hsetroot({"-solid", "#123456"}), 0);
  capabilities().WINDOWS_API_AVAILABLE = true;
  TextTicker& t = start(R"({"bg_color": "#ff00ff"})");
  auto pic = t.effects().capture_background();
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width, screen_width());
  EXPECT_EQ(pic->height, t.strip().height());
  EXPECT_EQ(count(*pic, [](Pixel p) { return p == Pixel{0x12, 0x34, 0x56}; }), pic->width * pic->height);
}

TEST_F(Capture, TheRectangleBeyondTheScreenComesBackBlackThere) {
  Wallpaper wall({{0, Pixel{200, 100, 50}}});
  capabilities().WINDOWS_API_AVAILABLE = true;
  TextTicker& t = start();
  // Half off the screen to the left and past the bottom edge.
  tk->call({"wm", "geometry", ".", "+-200+" + std::to_string(kScreenHeight - 30)});
  ASSERT_TRUE(pump_until([&] { return window_x() == -200; }));
  auto pic = t.effects().capture_background();
  ASSERT_TRUE(pic);
  ASSERT_EQ(pic->width, screen_width());
  ASSERT_EQ(pic->height, t.strip().height());
  EXPECT_EQ(at(*pic, 199, 0), kBlack);
  EXPECT_EQ(at(*pic, 200, 0), (Pixel{200, 100, 50}));
  EXPECT_EQ(at(*pic, 500, 29), (Pixel{200, 100, 50}));
  EXPECT_EQ(at(*pic, 500, 30), kBlack);
  EXPECT_EQ(count(*pic, [](Pixel p) { return p == kBlack; }),
            200 * t.strip().height() + (screen_width() - 200) * (t.strip().height() - 30));
}

// ---- without a wallpaper: the root's own background and the windows ----------

constexpr Pixel kCyan{0, 255, 255};  // the root's background, as xsetroot -solid sets it
constexpr Pixel kRed{220, 30, 30}, kBlue{30, 30, 220};

bool reddish(Pixel p) { return p.r > 150 && p.g < 100 && p.b < 100; }
bool bluish(Pixel p) { return p.b > 150 && p.r < 100 && p.g < 100; }
bool cyanish(Pixel p) { return p.g > 150 && p.b > 150 && p.r < 100; }

class NoWallpaper : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    ASSERT_EQ(xsetroot({"-solid", "#00ffff"}), 0);
    capabilities().WINDOWS_API_AVAILABLE = true;
  }
};

TEST_F(NoWallpaper, TheBlurShowsTheRootAndAWindowThatTheStripCoveredAndNeverTheStrip) {
  // Red and blue halves, partly under the strip, which covers it from the
  // start: X has nothing of the covered part until the blur is on, and then
  // the window's owner takes a while to paint it again.
  PaintedWindow two(200, 0, 400, 200, {kRed, kBlue}, 100);
  TextTicker& t = start(R"({"gaussian_blur_enabled": true, "bg_color": "#ff00ff", "text_content": " "})");
  ASSERT_TRUE(t.effects().blur_background_id());
  const int id = *t.effects().blur_background_id();
  const int mid = t.strip().height() / 2;
  // The window's owner paints the covered part again; the picture follows.
  ASSERT_TRUE(pump_until([&] { return reddish(photo_pixel(id, 300, mid)) && bluish(photo_pixel(id, 500, mid)); }))
      << photo_pixel(id, 300, mid) << " " << photo_pixel(id, 500, mid);
  EXPECT_TRUE(cyanish(photo_pixel(id, 100, mid))) << photo_pixel(id, 100, mid);
  EXPECT_TRUE(cyanish(photo_pixel(id, 800, mid))) << photo_pixel(id, 800, mid);

  auto pic = t.effects().capture_background();
  ASSERT_TRUE(pic);
  EXPECT_EQ(at(*pic, 199, 10), kCyan);
  EXPECT_EQ(at(*pic, 200, 10), kRed);
  EXPECT_EQ(at(*pic, 399, t.strip().height() - 1), kRed);
  EXPECT_EQ(at(*pic, 400, 0), kBlue);
  EXPECT_EQ(at(*pic, 599, 10), kBlue);
  EXPECT_EQ(at(*pic, 600, 10), kCyan);
  EXPECT_EQ(at(*pic, pic->width - 1, t.strip().height() - 1), kCyan);
  EXPECT_EQ(count(*pic, [](Pixel p) { return p == kMagenta || p == kBlack; }), 0);

  // On the screen, the strip shows both colours blurred over the root's cyan,
  // once Tk has drawn the new picture.
  std::unique_ptr<Screenshot> screen;
  EXPECT_TRUE(pump_until([&] {
    tk->update();  // a screenshot takes long enough to starve Tk's idle redraw
    screen = std::make_unique<Screenshot>();
    return reddish(screen->at(300, mid)) && bluish(screen->at(500, mid));
  })) << screen->at(300, mid)
      << " " << screen->at(500, mid);
  EXPECT_TRUE(cyanish(screen->at(100, mid))) << screen->at(100, mid);
  EXPECT_TRUE(cyanish(screen->at(1000, mid))) << screen->at(1000, mid);
}

TEST_F(NoWallpaper, TheRectangleBeyondTheScreenComesBackBlackThere) {
  TextTicker& t = start(R"({"gaussian_blur_enabled": true})");
  tk->call({"wm", "geometry", ".", "+-200+" + std::to_string(kScreenHeight - 30)});
  ASSERT_TRUE(pump_until([&] { return window_x() == -200; }));
  auto pic = t.effects().capture_background();
  ASSERT_TRUE(pic);
  EXPECT_EQ(at(*pic, 199, 0), kBlack);
  EXPECT_EQ(at(*pic, 200, 0), kCyan);
  EXPECT_EQ(at(*pic, 500, 29), kCyan);
  EXPECT_EQ(at(*pic, 500, 30), kBlack);
  EXPECT_EQ(count(*pic, [](Pixel p) { return p == kCyan; }), (screen_width() - 200) * 30);
}

TEST_F(NoWallpaper, WindowContentsAreKeptOnlyWhileTheBlurIsOn) {
  PaintedWindow two(200, 0, 400, 200, {kRed, kBlue});
  TextTicker& t = start();
  EXPECT_FALSE(contents_kept(two.id()));
  // With the blur off X keeps nothing of what the strip covers: no picture at
  // all rather than a black one.
  EXPECT_FALSE(t.effects().capture_background());
  t.settings().effects.gaussian_blur_enabled = true;
  t.effects().apply_visual_effects();
  EXPECT_TRUE(contents_kept(two.id()));
  EXPECT_TRUE(t.effects().capture_background());
  // Rebuilding keeps them on; switching the blur off lets them go.
  t.effects().apply_visual_effects();
  EXPECT_TRUE(contents_kept(two.id()));
  t.settings().effects.gaussian_blur_enabled = false;
  t.effects().apply_visual_effects();
  EXPECT_FALSE(contents_kept(two.id()));
  EXPECT_FALSE(t.effects().capture_background());
  t.settings().effects.gaussian_blur_enabled = true;
  t.effects().apply_visual_effects();
  EXPECT_TRUE(contents_kept(two.id()));
  // And the ticker's end lets them go.
  ticker.reset();
  EXPECT_FALSE(contents_kept(two.id()));
}

TEST_F(Capture, WithoutTheFacilityThereIsNoPictureAndNoAttempt) {
  TextTicker& t = start();
  int attempts = 0;
  t.effects().capture_attempt = [&](int, int, int, int) {
    ++attempts;
    return std::optional<images::Rgb>{images::Rgb{1, 1, {1, 2, 3}}};
  };
  EXPECT_FALSE(t.effects().capture_background());
  EXPECT_EQ(attempts, 0);
}

TEST_F(Capture, AFailedAttemptIsTriedOnceMore) {
  capabilities().WINDOWS_API_AVAILABLE = true;
  TextTicker& t = start();
  struct Case {
    int failures;
    int attempts;
    bool picture;
  };
  for (const Case& c : {Case{0, 1, true}, Case{1, 2, true}, Case{2, 2, false}}) {
    int attempts = 0;
    t.effects().capture_attempt = [&](int, int, int w, int h) -> std::optional<images::Rgb> {
      if (++attempts <= c.failures) {
        if (attempts == 1) throw std::runtime_error("refused");
        return images::Rgb{w, h, {}};  // bits that do not fill the picture
      }
      return images::Rgb{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, static_cast<uint8_t>(attempts))};
    };
    auto pic = t.effects().capture_background();
    EXPECT_EQ(attempts, c.attempts) << c.failures;
    ASSERT_EQ(pic.has_value(), c.picture) << c.failures;
    if (pic) {
      EXPECT_EQ(pic->pixels[0], c.attempts) << "the picture of the attempt that worked";
    }
  }
}

// ---- live refresh -------------------------------------------------------------

class LiveRefresh : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    // The upper half of the wallpaper red, the lower half blue.
    wall = std::make_unique<Wallpaper>(
        std::vector<Wallpaper::Band>{{0, Pixel{200, 40, 40}}, {kScreenHeight / 2, Pixel{40, 40, 200}}});
  }
  void TearDown() override {
    EffectsTest::TearDown();
    wall.reset();
  }
  std::unique_ptr<Wallpaper> wall;
  bool reddish(Pixel p) { return p.r > 150 && p.b < 100; }
  bool bluish(Pixel p) { return p.b > 150 && p.r < 100; }
};

TEST_F(LiveRefresh, ADragShowsTheNewPlaceInTheSameItemAndTouchesNothingElse) {
  capabilities().WINDOWS_API_AVAILABLE = true;
  TextTicker& t = start(R"({"gaussian_blur_enabled": true, "color_blend_enabled": true, "bg_color": "#101010"})");
  ASSERT_TRUE(t.effects().blur_background_id());
  const int id = *t.effects().blur_background_id();
  const int mid_x = screen_width() / 2, mid_y = t.strip().height() / 2;
  ASSERT_TRUE(reddish(photo_pixel(id, mid_x, mid_y)));
  tk->call({"wm", "attributes", ".", "-alpha", 0.6});
  const auto before = stack();
  const auto remembered = t.effects().remembered_alpha();
  const std::string canvas_bg = cget(t.strip().canvas, "-background");
  const size_t images = tk->call({"image", "names"}).elements().size();

  // The drag as the strip's bindings run it.
  t.start_move(10, 10);
  t.move_window(10, 10 + kScreenHeight / 2 + 50);
  t.stop_move();
  ASSERT_TRUE(pump_until([&] { return bluish(photo_pixel(id, mid_x, mid_y)); }, 2000));
  EXPECT_EQ(t.effects().blur_background_id(), id);
  EXPECT_EQ(stack(), before);
  EXPECT_DOUBLE_EQ(alpha(), 0.6);
  EXPECT_EQ(t.effects().remembered_alpha(), remembered);
  EXPECT_EQ(cget(t.strip().canvas, "-background"), canvas_bg);
  EXPECT_FALSE(t.effects().live_refresh_pending());
  EXPECT_EQ(tk->call({"image", "names"}).elements().size(), images);  // the old picture is gone
}

TEST_F(LiveRefresh, AFailingCaptureKeepsTheOldPictureAndNeverFallsBackToNoise) {
  capabilities().WINDOWS_API_AVAILABLE = true;
  TextTicker& t = start(R"({"gaussian_blur_enabled": true})");
  ASSERT_TRUE(t.effects().blur_background_id());
  const int id = *t.effects().blur_background_id();
  const std::string image = itemcget(id, "-image");
  const Pixel pixel = photo_pixel(id, 100, 10);
  t.effects().capture_attempt = [](int, int, int, int) -> std::optional<images::Rgb> {
    throw std::runtime_error("no display");
  };
  t.effects().update_live_background();
  capabilities().WINDOWS_API_AVAILABLE = false;
  t.effects().update_live_background();
  EXPECT_EQ(itemcget(id, "-image"), image);
  EXPECT_EQ(photo_pixel(id, 100, 10), pixel);
  EXPECT_FALSE(t.effects().live_refresh_pending());
}

TEST_F(LiveRefresh, WithTheBlurOffOrNoBackgroundItemNothingHappens) {
  capabilities().WINDOWS_API_AVAILABLE = true;
  int attempts = 0;
  TextTicker& t = start();
  t.effects().capture_attempt = [&](int, int, int, int) {
    ++attempts;
    return std::optional<images::Rgb>{};
  };
  t.effects().update_live_background();  // blur off
  t.settings().effects.gaussian_blur_enabled = true;
  t.effects().update_live_background();  // blur on, but no item was built
  EXPECT_EQ(attempts, 0);
  EXPECT_FALSE(t.effects().blur_background_id());
  EXPECT_EQ(count_items_of_type("image"), 0);
}

}  // namespace
}  // namespace orv::test
