// The strip as a component sees it: content taller than the text enlarges
// it for a while, the text hides in the meantime, and the strip returns to
// the height the font chose.
#include <gtest/gtest.h>

#include "support/ticker_fixture.hpp"

namespace orv::test {
namespace {

using StripContext = TickerTest;

TEST_F(StripContext, ContentEnlargesTheStripAndTheFontWaitsUntilItReverts) {
  struct Case {
    const char* direction;
    double text_y_after;  // where the text stands once the strip is 120 high
  };
  for (const Case& c : {Case{"left", 60}, Case{"up", 20}}) {
    SCOPED_TRACE(c.direction);
    TextTicker& t =
        make_ticker(std::string(R"({"scroll_speed": 100000000, "text_direction": ")") + c.direction + "\"}");
    Strip& strip = t.strip();
    ASSERT_TRUE(pump_until([&] { return window_height() == 60; }));
    strip.place_text(200, 20);

    strip.enlarge_for_content(40);  // not taller than the text: nothing
    EXPECT_FALSE(strip.dynamic_height_active());
    EXPECT_EQ(strip.height(), 60);

    strip.enlarge_for_content(120);
    EXPECT_TRUE(strip.dynamic_height_active());
    EXPECT_EQ(strip.height(), 120);
    EXPECT_EQ(strip.user_selected_height(), 60);
    EXPECT_EQ(cget(strip.canvas, "-height"), "120");
    EXPECT_TRUE(pump_until([&] { return window_height() == 120; }));
    // Horizontal text keeps its x and stands in the middle; vertical text
    // keeps its y on the centre line.
    const std::vector<double> text = coords(strip.text_id());
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[1], c.text_y_after);
    EXPECT_EQ(coords(strip.text_shadow_id()), (std::vector<double>{text[0] + 3, text[1] + 3}));

    // A font change while the content holds the strip leaves the height.
    t.settings().strip.font_size = 40;
    strip.update_text();
    EXPECT_EQ(strip.height(), 120);

    strip.set_text_shown(false);
    EXPECT_EQ(itemcget(strip.text_id(), "-state"), "hidden");
    EXPECT_EQ(itemcget(strip.text_shadow_id(), "-state"), "hidden");
    strip.set_text_shown(true);
    EXPECT_EQ(itemcget(strip.text_id(), "-state"), "normal");

    // Back from the content: the height of the font chosen meanwhile (40).
    strip.revert_to_normal_height();
    EXPECT_FALSE(strip.dynamic_height_active());
    EXPECT_EQ(strip.height(), 68);
    EXPECT_EQ(strip.user_selected_height(), 68);
    EXPECT_EQ(cget(strip.canvas, "-height"), "68");
    EXPECT_TRUE(pump_until([&] { return window_height() == 68; }));
    restart();
  }
}

}  // namespace
}  // namespace orv::test
