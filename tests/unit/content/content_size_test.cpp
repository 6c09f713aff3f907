/*
 * Table-driven checks of the height that calculate_content_size gives a content item, along with
 * the image, font and screen limits that go with it. Small builders make the items, kCases pairs
 * each with its expected height, and one parameterized test runs every row. Icon heights, RTF line
 * counts and drawn marker heights come from in-memory maps through the ContentMeasures callbacks,
 * so the rows need no real pictures or documents. The remaining tests call the limit functions and
 * images::shrunk_to directly.
 */
#include "content/content_size.hpp"
#include "images/picture.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace orv::content {
namespace {

// Expected values depend on this size: 1920 - 100 gives the 1820 used as default maximum width,
// and 1080 / 2 gives the 540 used as maximum height.
constexpr ScreenSize kScreen{1920, 1080};

// Sizes stay optional so that a row can tell an absent field from one set to 0; the two take
// different paths, as ImageWithoutFields and ImageOfWidthZero show.
ContentItem picture(ContentKind kind, std::optional<int> w, std::optional<int> h, std::optional<int> max_w,
                    std::optional<int> max_h) {
  ContentItem item;
  item.type = kind;
  item.path = "picture.png";
  // A report counts as a picture only through its format, so without this the image report rows
  // would not reach the picture rule.
  if (kind == ContentKind::Report) item.format = ReportFormat::Image;
  item.width = w;
  item.height = h;
  item.max_width = max_w;
  item.max_height = max_h;
  return item;
}
ContentItem image(std::optional<int> w, std::optional<int> h, std::optional<int> max_w, std::optional<int> max_h) {
  return picture(ContentKind::Image, w, h, max_w, max_h);
}
ContentItem image_report(std::optional<int> w, std::optional<int> h, std::optional<int> max_w,
                         std::optional<int> max_h) {
  return picture(ContentKind::Report, w, h, max_w, max_h);
}
ContentItem report(ReportFormat format, const std::string& path) {
  ContentItem item;
  item.type = ContentKind::Report;
  item.format = format;
  item.path = path;
  return item;
}
// The defaulted font size is the item's own, separate from the ticker font size in SizeCase;
// markers are measured with the former, other texts with the latter.
ContentItem text(ContentKind kind, std::optional<std::string> icon, std::optional<int> own_font_size = {},
                 std::string words = "Breaking news") {
  ContentItem item;
  item.type = kind;
  item.text = std::move(words);
  item.icon_path = std::move(icon);
  item.font_size = own_font_size;
  return item;
}

// Rows are filled by position, so a row that changes the screen must also spell out the font size
// and user height before it. Reordering the fields would silently change the meaning of the
// trailing numbers.
struct SizeCase {
  const char* name;
  ContentItem item;
  int expected;
  int font_size = 24;
  int user_height = 60;
  ScreenSize screen = kScreen;
};

// GoogleTest finds this operator when it prints a parameter, so a failure shows the row's name
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SizeCase& c) { return os << c.name; }

// Every result is raised to at least the user height, 60 by default: a 10 high image gives 10 + 40
// = 50 and is expected as 60. For ImageLimitedByMaxWidth, 1820 * 1000 / 4000 = 455, plus 40 is
// 495. In a marker the first line counts the font size and each further line the font size + 10,
// so three lines at 30 take 30 + 2 * 40 = 110 before the margin.
const SizeCase kCases[] = {
    // Pictures: the smaller of the height at max_width and max_height, + 40.
    {"ImageLimitedByMaxHeight", image(800, 600, 800, 540), 580},
    {"ImageLimitedByMaxWidth", image(4000, 1000, 1820, 540), 495},
    {"ImageHeightRoundedDown", image(3, 200, 2, 500), 173},  // 2 * 200 / 3 = 133.3
    {"ImageOfWidthZero", image(0, 10, 100, 300), 340},
    {"ImageWithoutFields", image({}, {}, {}, {}), 240},  // 1820 x 200 in a box of 1820 x 200
    {"ImageWithoutLimits", image(1000, 1000, {}, {}), 240},
    {"ImageWithoutSizesCountsItsLimits", image({}, {}, 500, 400), 440},
    {"ImageOnAScreen100Wide", image({}, {}, {}, {}), 240, 24, 60, {100, 800}},  // width counts as 0
    {"ImageNeverBelowTheUserHeight", image(100, 10, 100, 10), 60},
    {"ImageBelowALargerUserHeight", image(800, 600, 800, 540), 700, 24, 700},
    {"HugeImageCutToIntRange", image(1, INT_MAX, INT_MAX, INT_MAX), INT_MAX},
    {"ImageReportLikeAnImage", image_report(800, 600, 800, 540), 580},
    {"ImageReportWithoutFieldsAllows300", image_report({}, {}, {}, {}), 340},

    // RTF reports: a line of font size + 10 per line of text, + 40.
    {"RtfReport", report(ReportFormat::Rtf, "three.rtf"), 3 * 34 + 40},
    {"RtfReportFollowsTheTickerFont", report(ReportFormat::Rtf, "three.rtf"), 3 * 82 + 40, 72},
    {"RtfReportWithoutText", report(ReportFormat::Rtf, "empty.rtf"), 400},
    {"RtfReportOfManyLines", report(ReportFormat::Rtf, "many.rtf"), 100000 * 34 + 40},
    {"RtfReportInPixelSizes", report(ReportFormat::Rtf, "three.rtf"), 60, -20},  // 3 * -10 + 40
    {"PdfReport", report(ReportFormat::Pdf, "doc.pdf"), 400},

    // Texts and markers: the icon's height + the text's height + 60, or the
    // text's height + 40; a marker's text in its own size, line by line.
    {"TextWithIcon", text(ContentKind::TextWithIcon, "icon32.png"), 32 + 24 + 60},
    {"TextWithAnIconThatDoesNotOpen", text(ContentKind::TextWithIcon, "missing.png"), 64},
    {"TextWithoutIcon", text(ContentKind::TextWithIcon, std::nullopt), 64},
    {"TextCountsTheTickerFontNotItsOwn", text(ContentKind::TextWithIcon, std::nullopt, 72), 64},
    {"SmallTextRaisedToTheUserHeight", text(ContentKind::TextWithIcon, std::nullopt), 60, 12},
    {"MarkerWithATallIcon", text(ContentKind::Marker, "tall.png"), 500 + 24 + 60},
    {"MarkerWithoutIcon", text(ContentKind::Marker, std::nullopt), 64},
    {"MarkerCountsItsOwnFont", text(ContentKind::Marker, std::nullopt, 72), 112},
    {"MarkerWithAnIconInItsOwnFont", text(ContentKind::Marker, "icon32.png", 48), 32 + 48 + 60},
    {"SmallMarkerRaisedToTheUserHeight", text(ContentKind::Marker, std::nullopt, 8), 60},
    {"MarkerOfThreeLines", text(ContentKind::Marker, std::nullopt, 30, "A\nB\nC"), 30 + 2 * 40 + 40},
    {"MarkerOfThreeLinesWithAnIcon", text(ContentKind::Marker, "icon32.png", 30, "A\nB\nC"), 32 + 110 + 60},
    {"MultiLineTextWithIconStaysOneLine", text(ContentKind::TextWithIcon, std::nullopt, 30, "A\nB"), 64},
    // A marker's own font size within the settings' bounds, as it is drawn.
    {"HugeMarkerMeasuredAtTheLargestFontSize", text(ContentKind::Marker, std::nullopt, INT_MAX, "A\nB"),
     400 + 410 + 40},
    {"MarkerBelowTheSmallestFontSize", text(ContentKind::Marker, std::nullopt, INT_MIN, "A"), 60},
    // ...and never below the marker's text as drawn.
    {"MarkerNeverBelowItsDrawnText", text(ContentKind::Marker, std::nullopt, 24, "drawn 150"), 150},
    {"MarkerDrawnSmallerKeepsTheRule", text(ContentKind::Marker, std::nullopt, 24, "drawn 30"), 64},
    {"TextWithIconIgnoresTheDrawnMarkerHeight", text(ContentKind::TextWithIcon, std::nullopt, 24, "drawn 150"), 64},
};

class ContentSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ContentSize, FollowsTheSizeRule) {
  const std::map<std::string, int> icons{{"icon32.png", 32}, {"tall.png", 500}};
  const std::map<std::string, size_t> rtf{{"three.rtf", 3}, {"empty.rtf", 0}, {"many.rtf", 100000}};
  ContentMeasures measures;
  // A path not in the map yields nullopt, which stands for an icon that does not open; missing.png
  // relies on this.
  measures.icon_height = [&](const std::string& path) -> std::optional<int> {
    auto it = icons.find(path);
    return it == icons.end() ? std::nullopt : std::optional<int>(it->second);
  };
  // at() throws for an unknown path, so the PdfReport row would also fail if lines were ever
  // counted for doc.pdf.
  measures.rtf_line_count = [&](const std::string& path) { return rtf.at(path); };
  // Keyed by the marker's text rather than a path. Other texts get nullopt, leaving the computed
  // height alone to decide; "drawn 150" lifts 24 + 40 = 64 to 150, while "drawn 30" leaves 64.
  const std::map<std::string, int> drawn{{"drawn 150", 150}, {"drawn 30", 30}};
  measures.marker_text_height = [&](const ContentItem& item) -> std::optional<int> {
    auto it = drawn.find(item.text);
    return it == drawn.end() ? std::nullopt : std::optional<int>(it->second);
  };
  const SizeCase& c = GetParam();
  EXPECT_EQ(calculate_content_size(c.item, c.screen, c.user_height, c.font_size, measures), c.expected);
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ContentSize, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no callbacks set, the marker falls back to the rule without an icon, 24 + 40 = 64, and the
// report to the fixed 400 of one without text.
TEST(ContentSizeWithoutMeasures, IconsCountAsNotOpeningAndReportsAsTextless) {
  const ContentMeasures none;
  EXPECT_EQ(calculate_content_size(text(ContentKind::Marker, "icon32.png"), kScreen, 60, 24, none), 64);
  EXPECT_EQ(calculate_content_size(report(ReportFormat::Rtf, "three.rtf"), kScreen, 60, 24, none), 400);
}

TEST(ContentHeightLimit, HalfTheScreenAndTheMarginWhateverTheItem) {
  EXPECT_EQ(content_height_limit(kScreen), 580);
  // 1025 / 2 rounds down to 512, plus 40 is 552.
  EXPECT_EQ(content_height_limit({1280, 1025}), 552);
  // A negative height counts as 0: -5 / 2 is -2 in C++, which would otherwise give 38.
  EXPECT_EQ(content_height_limit({0, -5}), 40);
  EXPECT_EQ(shown_font_size(std::nullopt, 24), 24);
  // An item's own size is clamped to -400..400, negative sizes included; the fallback of 24
  // applies only when the item has none.
  EXPECT_EQ(shown_font_size(50000, 24), 400);
  EXPECT_EQ(shown_font_size(-50000, 24), -400);
}

// Each side is limited on its own, without keeping the aspect: 6000x4000 becomes 1820x540. Scaling
// to fit is a separate step, tested in ShrunkTo.
TEST(ImageLimits, AtMostTheScreenLessAMarginAndHalfItsHeight) {
  struct Case {
    int w, h;
    ScreenSize screen;
    ImageLimits expected;
  };
  for (const Case& c : {
           Case{800, 600, kScreen, {800, 540}}, Case{6000, 4000, kScreen, {1820, 540}},
           Case{100, 100, kScreen, {100, 100}},
           Case{5000, 5000, {1280, 1025}, {1180, 512}},  // half the height rounded down
           Case{800, 600, {77, 0}, {0, 0}},              // a screen narrower than the margin
       }) {
    // The streamed size tells which entry failed, since the loop goes on after a failed EXPECT.
    EXPECT_EQ(image_limits(c.w, c.h, c.screen), c.expected) << c.w << "x" << c.h;
  }
}

// The tighter side sets the scale and the other follows, rounded down: 800x600 at height 540 is
// 800 * 540 / 600 = 720 wide, and 6000x1000 at width 1820 is 303 high.
TEST(ShrunkTo, KeepsTheAspectNeverEnlargesAndNeverWraps) {
  struct Case {
    // The inputs are 64-bit so that a side of 2^40 reaches the function intact; narrowed to an int
    // first, it could not give the expected 540x540.
    int64_t w, h;
    images::PictureFit fit;
    int width, height;
  };
  for (const Case& c : {
           Case{800, 600, {1820, 540, false}, 720, 540},     // to the height
           Case{6000, 1000, {1820, 540, false}, 1820, 303},  // to the width
           Case{100, 50, {1820, 540, false}, 100, 50},       // never enlarged
           Case{100000, 1, {1820, 540, false}, 1820, 1},     // a side of at least one pixel
           Case{1, 100000, {1820, 540, false}, 1, 540},
           Case{int64_t{1} << 40, int64_t{1} << 40, {1820, 540, false}, 540, 540},  // beyond an int
       }) {
    const images::PictureSize s = images::shrunk_to(c.w, c.h, c.fit);
    EXPECT_EQ(s.width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.height) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace orv::content
