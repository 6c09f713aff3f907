// The logo while a queue picture holds the strip taller than the font asks
// for: the logo keeps the font's height in the middle of the taller strip,
// its box covers the column it stands in, the picture passes under the box
// and shows everywhere else, and nothing is drawn over the logo; whichever
// animation mode is on. Read back from the screen.
#include <gtest/gtest.h>

#include "content/content_item.hpp"
#include "content/content_queue.hpp"
#include "logo_fixture.hpp"

namespace orv::test {
namespace {

class TallStrip : public LogoTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TallStrip, LogoKeepsTheFontsHeightAndNothingCoversIt) {
  // A red logo of 2:1 (120 x 60 in the 60-pixel strip) and a blue picture
  // 300 x 300 in the queue (within half the 720-pixel screen, which bounds
  // how tall a picture shows).
  TextTicker& t = ticker_with_logo(plain_picture(dir, "logo.png", 200, 100, "#ff0000"),
                                   std::string(R"(, "scroll_speed": 100000000, "bg_color": "#203040",)") +
                                       R"("text_direction": "left", "logo_animation_interval": 600000,)" +
                                       R"("logo_animation_mode": ")" + GetParam() + "\"");
  Strip& strip = t.strip();
  content::ContentItem picture;
  picture.type = content::ContentKind::Image;
  picture.path = plain_picture(dir, "tall.png", 300, 300, "#0000ff");
  picture.width = 300;
  picture.height = 300;
  picture.max_width = 300;
  picture.max_height = 300;
  t.content_queue().set_queue({picture});
  ASSERT_TRUE(pump_until([&] { return t.content_queue().pictures_pending() == 0; }, 20000));
  tk->call({strip.canvas, "coords", strip.text_id(), -100000, -100000});
  t.scroll_text();  // the own text's pass ends: the picture
  ASSERT_TRUE(strip.dynamic_height_active());
  const int H = strip.height();
  ASSERT_GT(H, 300);
  ASSERT_TRUE(pump_until([&] { return window_height() == H; }));

  // The logo, or the roll's copy at rest: 120 x 60, in the middle.
  Logo& l = t.logo();
  std::vector<int> shown = l.roll_items();
  if (shown.empty()) shown.push_back(*l.logo_id());
  const std::string photo = item_image(shown.front());
  EXPECT_EQ(tk->call({"image", "width", photo}).as_int(), 120);
  EXPECT_EQ(tk->call({"image", "height", photo}).as_int(), 60);
  const int middle = H / 2;  // the canvas's middle, in whole pixels
  EXPECT_EQ(coords(shown.front()), (std::vector<double>{5, double(middle)}));
  EXPECT_EQ(l.logo_width(), 160) << "the text centres right of the logo's own width";

  // The picture passing the logo: centred at x 100, it spans -50 to 250.
  const std::vector<int> drawn = t.content_queue().rich_content_ids();
  ASSERT_EQ(drawn.size(), 1u);
  tk->call({strip.canvas, "coords", drawn[0], 100, H / 2});
  const Pixel red{255, 0, 0}, blue{0, 0, 255}, bg{0x20, 0x30, 0x40};
  const int mid = H / 2;
  auto check_screen = [&](const char* when) {
    SCOPED_TRACE(when);
    tk->update();
    Screenshot shot;
    // The whole logo red: nothing drawn over it.
    EXPECT_EQ(shot.count(8, mid - 27, 122, mid + 27, [&](Pixel p) { return !near(p, red, 8); }), 0);
    // Its box, beside it and above and below it, hides the picture.
    EXPECT_TRUE(near(shot.at(135, mid), bg, 8)) << shot.at(135, mid);
    EXPECT_TRUE(near(shot.at(60, mid - 100), bg, 8)) << shot.at(60, mid - 100);
    EXPECT_TRUE(near(shot.at(60, mid + 120), bg, 8)) << shot.at(60, mid + 120);
    // Right of the box the picture shows, the whole height of it.
    for (int y : {mid - 140, mid, mid + 140})
      EXPECT_TRUE(near(shot.at(200, y), blue, 8)) << y << ": " << shot.at(200, y);
  };
  check_screen("as the picture came");
  // A logo chosen while the picture shows, and the canvas layered again by
  // the effects: the box and the logo still lie over the picture.
  questions.files.push_back(plain_picture(dir, "logo2.png", 200, 100, "#ff0000"));
  l.load_logo();
  check_screen("after a new logo");
  t.effects().update_effect_layering();
  check_screen("after the effects' layering");
}

INSTANTIATE_TEST_SUITE_P(Modes, TallStrip, ::testing::Values("none", "rotation", "upward_scroll"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace orv::test
