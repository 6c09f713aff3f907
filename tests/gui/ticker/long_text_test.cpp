// A long text on the strip: its items hold only the part around the strip,
// and the strip shows, pixel for pixel, what the whole text would show.
#include <gtest/gtest.h>

#include <string>

#include "support/display.hpp"
#include "support/ticker_fixture.hpp"
#include "ticker/text_excerpt.hpp"

namespace orv::test {
namespace {

// One line of `bytes` bytes, or lines of different lengths (a log).
std::string long_text(size_t bytes, bool lines) {
  std::string t;
  for (int i = 0; t.size() < bytes; ++i) {
    if (lines)
      t += "2026-12-17 01:23:" + std::to_string(i % 60) + " INFO step " + std::to_string(i * 7919) +
           std::string(static_cast<size_t>(i % 13), 'w') + " done\n";
    else
      t += "The quick brown fox jumps over the lazy dog " + std::to_string(i) + ". ";
  }
  t.resize(bytes);
  return t;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out + "\"";
}

class LongText : public TickerTest {
 protected:
  TextTicker& make(const std::string& text, const char* direction, int font_size = 12) {
    return make_ticker(R"({"scroll_speed": 100000000, "text_color": "#ff8800", "bg_color": "#203040", "font_size": )" +
                       std::to_string(font_size) + R"(, "text_direction": ")" + direction + R"(", "text_content": )" +
                       json_string(text) + "}");
  }

  // The whole text as the toolkit draws it: two items like the strip's, at
  // the place the strip keeps for its text. Deleted by the caller.
  std::pair<int, int> whole_text(Strip& strip, const std::string& text) {
    const std::vector<double> at = strip.text_coords();
    auto item = [&](int like, double x, double y) {
      return tk
          ->call({strip.canvas, "create", "text", x, y, "-text", text, "-font", itemcget(like, "-font"), "-fill",
                  itemcget(like, "-fill"), "-anchor", itemcget(like, "-anchor")})
          .as_int();
    };
    const int shadow = item(strip.text_shadow_id(), at[0] + 3, at[1] + 3);
    const int whole = item(strip.text_id(), at[0], at[1]);
    tk->call({strip.canvas, "lower", shadow, strip.text_id()});
    tk->call({strip.canvas, "lower", whole, strip.text_id()});
    return {shadow, whole};
  }

  std::vector<Pixel> strip_pixels(int height) {
    tk->update();  // draws, and waits until the server has drawn
    Screenshot shot;
    std::vector<Pixel> px;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < shot.width(); ++x) px.push_back(shot.at(x, y));
    return px;
  }
};

// A long text of `bytes` (one line, or log lines) scrolling in `direction`.
struct TextCase {
  const char* name;
  size_t bytes;
  bool lines;
  const char* direction;
};

class LongTextShows : public LongText, public ::testing::WithParamInterface<TextCase> {};

// At the text's start, middle and end, after a few ticks: the same pixels
// as the whole text drawn by the toolkit, the same box, and the text in the
// text colour. (Texts short enough that the whole one stays inside X's
// coordinates, where the toolkit draws it right.)
TEST_P(LongTextShows, TheSamePixelsAsTheWholeTextAtEveryPart) {
  const TextCase& c = GetParam();
  const std::string text = long_text(c.bytes, c.lines);
  ASSERT_TRUE(layout::drawn_by_excerpt(text));
  TextTicker& t = make(text, c.direction);
  Strip& strip = t.strip();
  const int W = screen_width(), h = strip.height();
  ASSERT_LT(itemcget(strip.text_id(), "-text").size(), text.size() / 2) << "the items hold an excerpt";

  const std::vector<int> box = strip.text_box();
  const std::vector<double> at = strip.text_coords();
  const double w = box[2] - box[0], tall = box[3] - box[1];
  const bool vertical = std::string(c.direction) == "up" || std::string(c.direction) == "down";
  // Places of the text's origin that show its first, middle and last part.
  std::vector<std::pair<double, double>> places;
  if (vertical) {
    for (double top : {10.0, h / 2.0 - tall / 2, h - tall - 10}) places.emplace_back(at[0], at[1] - box[1] + top);
  } else {
    for (double left : {100.0, W / 2.0 - w / 2, W - w - 100}) places.emplace_back(at[0] - box[0] + left, at[1]);
  }
  for (const auto& [x, y] : places) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    strip.place_text(x, y);
    for (int i = 0; i < 3; ++i) ticker->scroll_text();
    const std::vector<Pixel> shown = strip_pixels(h);

    strip.set_text_shown(false);
    const auto [shadow, whole] = whole_text(strip, text);
    EXPECT_EQ(strip.text_box(), bbox(whole));
    const std::vector<Pixel> drawn = strip_pixels(h);
    tk->call({strip.canvas, "delete", shadow, whole});
    strip.set_text_shown(true);

    ASSERT_EQ(shown.size(), drawn.size());
    int differ = 0, orange = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      differ += shown[i] == drawn[i] ? 0 : 1;
      orange += shown[i] == Pixel{0xff, 0x88, 0x00} ? 1 : 0;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(orange, 50) << "the text is on the strip";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LongTextShows,
                         ::testing::ValuesIn(std::vector<TextCase>{
                             {"line_left", 2500, false, "left"},
                             {"line_right", 2500, false, "right"},
                             {"log_left", 6000, true, "left"},
                             {"log_up", 6000, true, "up"},
                             {"log_down", 6000, true, "down"},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

class LongTextWraps : public LongText, public ::testing::WithParamInterface<TextCase> {};

// A text of 100 KB: its box is the whole text's, it wraps where the whole
// text would (once its box has left), and the items never hold more than a
// few screens of it.
TEST_P(LongTextWraps, WhereTheWholeTextWould) {
  const TextCase& c = GetParam();
  const std::string text = long_text(c.bytes, c.lines);
  TextTicker& t = make(text, c.direction, 24);
  Strip& strip = t.strip();
  const int W = screen_width(), h = strip.height();
  const size_t bounded = size_t{64} * 1024;

  const auto [shadow, whole] = whole_text(strip, text);
  EXPECT_EQ(strip.text_box(), bbox(whole));
  tk->call({strip.canvas, "delete", shadow, whole});

  // Just before the edge: one tick moves, the next wraps.
  const std::vector<int> box = strip.text_box();
  const std::vector<double> at = strip.text_coords();
  const std::string d = c.direction;
  double x = at[0], y = at[1];
  if (d == "left") x += -box[2];
  if (d == "right") x += W - box[0];
  if (d == "up") y += -box[3];
  if (d == "down") y += h - box[1];
  strip.place_text(x, y);
  EXPECT_LT(itemcget(strip.text_id(), "-text").size(), bounded);
  ticker->scroll_text();
  ticker->scroll_text();
  const int half = h / 2;
  const std::vector<double> wrapped = d == "left"    ? std::vector<double>{W - 1.0, double(half)}
                                      : d == "right" ? std::vector<double>{1, double(half)}
                                      : d == "up"    ? std::vector<double>{at[0], double(h)}
                                                     : std::vector<double>{at[0], 0};
  EXPECT_EQ(strip.text_coords(), wrapped);
  EXPECT_LT(itemcget(strip.text_id(), "-text").size(), bounded);
  EXPECT_EQ(coords(strip.text_shadow_id())[0], coords(strip.text_id())[0] + 3);
  EXPECT_EQ(coords(strip.text_shadow_id())[1], coords(strip.text_id())[1] + 3);
}

INSTANTIATE_TEST_SUITE_P(Table, LongTextWraps,
                         ::testing::ValuesIn(std::vector<TextCase>{
                             {"line_left", 100000, false, "left"},
                             {"line_right", 100000, false, "right"},
                             {"log_up", 100000, true, "up"},
                             {"log_down", 100000, true, "down"},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole text's box, worked out from the characters' advances, is the
// toolkit's own: odd and even widths and line counts, a last line that is
// empty, wide characters, each anchor the strip uses.
struct BoxCase {
  const char* name;
  std::string text;
  const char* direction;
};

class LongTextBox : public LongText, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(LongTextBox, IsTheToolkitsBox) {
  const BoxCase& c = GetParam();
  ASSERT_TRUE(layout::drawn_by_excerpt(c.text));
  TextTicker& t = make(c.text, c.direction, 17);
  Strip& strip = t.strip();
  for (double x : {0.0, 301.0, -77.0}) {
    const std::vector<double> at = strip.text_coords();
    strip.place_text(at[0] + x, at[1] + x / 8);
    const auto [shadow, whole] = whole_text(strip, c.text);
    EXPECT_EQ(strip.text_box(), bbox(whole)) << x;
    tk->call({strip.canvas, "delete", shadow, whole});
  }
}

const std::string kLine = long_text(3001, false);

INSTANTIATE_TEST_SUITE_P(Table, LongTextBox,
                         ::testing::ValuesIn(std::vector<BoxCase>{
                             {"line_left", kLine, "left"},
                             {"line_up", kLine, "up"},
                             {"line_one_more_up", kLine + "i", "up"},
                             {"three_lines_down", kLine + "\n" + kLine + "M\nW", "down"},
                             {"empty_last_line_up", kLine + "\n", "up"},
                             {"wide_characters_left", kLine + "\xC3\xA9\xE2\x82\xAC\xE2\x80\x94\n\xC3\xA9\xC3\xA9",
                              "left"},
                             {"log_up", long_text(7001, true), "up"},
                             {"log_left", long_text(7002, true), "left"},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

// A text of megabytes is measured in slices between the ticks: meanwhile the
// strip moves on with the text it had, then takes the new one, whose box is
// the whole text's. A text given while one is being measured replaces it,
// a short one at once.
TEST_F(LongText, AMeasureInSlicesLetsTheStripMoveThenShowsTheText) {
  TextTicker& t = make("BEFORE", "left", 12);
  Strip& strip = t.strip();
  strip.place_text(500, 30);
  const std::string big = long_text(size_t{9} << 20, true);

  t.settings().strip.text_content = big;
  t.update_text();
  EXPECT_EQ(itemcget(strip.text_id(), "-text"), "BEFORE") << "still measuring";
  t.scroll_text();
  EXPECT_EQ(strip.text_coords(), (std::vector<double>{499, 30})) << "the strip moves on";
  ASSERT_TRUE(pump_until([&] { return itemcget(strip.text_id(), "-text") != "BEFORE"; }, 20000));
  EXPECT_LT(itemcget(strip.text_id(), "-text").size(), size_t{64} * 1024);
  EXPECT_EQ(strip.text_coords()[1], 30);
  {
    const auto [shadow, whole] = whole_text(strip, big);
    EXPECT_EQ(strip.text_box(), bbox(whole));
    tk->call({strip.canvas, "delete", shadow, whole});
  }

  // Another long text, then a short one, while the first is measured.
  t.settings().strip.text_content = long_text(size_t{9} << 20, false);
  t.update_text();
  t.settings().strip.text_content = "AFTER";
  t.update_text();
  EXPECT_EQ(itemcget(strip.text_id(), "-text"), "AFTER");
  pump(300);
  EXPECT_EQ(itemcget(strip.text_id(), "-text"), "AFTER");
  EXPECT_EQ(itemcget(strip.text_shadow_id(), "-text"), "AFTER");
}

// Content shown in the text's place and back, and a short text after a long
// one: the items hold the whole short text again, where the long one stood.
TEST_F(LongText, AShortTextAfterALongOneIsWholeAgainInPlace) {
  const std::string text = long_text(50000, true);
  TextTicker& t = make(text, "left");
  Strip& strip = t.strip();
  strip.place_text(-4000, 30);
  strip.show_instead_of_text("ITEM");
  EXPECT_EQ(itemcget(strip.text_id(), "-text"), "ITEM");
  EXPECT_EQ(itemcget(strip.text_shadow_id(), "-text"), "ITEM");
  EXPECT_EQ(coords(strip.text_id()), (std::vector<double>{-4000, 30}));
  EXPECT_EQ(coords(strip.text_shadow_id()), (std::vector<double>{-3997, 33}));
  strip.show_instead_of_text(std::nullopt);
  EXPECT_EQ(strip.text_coords(), (std::vector<double>{-4000, 30}));
  EXPECT_NE(itemcget(strip.text_id(), "-text"), text);
}

}  // namespace
}  // namespace orv::test
