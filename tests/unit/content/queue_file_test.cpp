/*
 * Checks the queue's JSON form by encoding items, decoding them again and comparing, then does the
 * same through files in a temporary folder. Decoding has two kinds of failure: a bad item becomes
 * a problem with its index while its neighbours stay, but a text that is no JSON array throws
 * Error. QueueDocument takes a decoded result and keeps the raw elements beside the parsed items,
 * so an edit followed by encode() can be compared byte for byte. The disk tests see the same
 * failures as a status and console lines, captured by a Console made before the read.
 */
#include "content/queue_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/app_dir.hpp"
#include "support/process.hpp"
#include "util/path_text.hpp"

namespace orv::content {
namespace {

// The picture bounds expected further down follow from this screen: a 6000 by 4000 picture gets a
// max_width of 1820 and a max_height of 540. Another size here would change those numbers.
constexpr ScreenSize kScreen{1920, 1080};

// Sets the type and the text and leaves the rest at its defaults. Comparing a decoded item with
// marker("a") therefore also shows that the reader filled in no other member.
ContentItem marker(const std::string& text) {
  ContentItem item;
  item.type = ContentKind::Marker;
  item.text = text;
  return item;
}

// One item of every kind, every member the kind uses set.
std::vector<ContentItem> full_queue() {
  // The text mixes what JSON must escape (quotes, a backslash, a line end) with characters of two
  // and four UTF-8 bytes that must pass through unescaped.
  ContentItem t;
  t.type = ContentKind::TextWithIcon;
  t.text = "Caf\xc3\xa9 \"news\" \\ [exec rm] \xf0\x9f\x98\x80\nline two";
  t.icon_path = "/pics/sun \xc3\xa9.png";
  t.font_family = "DejaVu Sans";
  // A negative font size is a legal value, so the sign has to survive the round trip; only the
  // sizes of pictures are refused below zero.
  t.font_size = -18;
  t.font_style = "bold italic";
  t.text_color = "#ffd700";
  ContentItem i;
  i.type = ContentKind::Image;
  i.path = "/pics/map.jpg";
  // All four sizes are given because the round trip decodes without a measuring function. A size
  // left out here could not be filled in.
  i.width = 6000;
  i.height = 4000;
  i.max_width = 1820;
  i.max_height = 540;
  ContentItem r;
  r.type = ContentKind::Report;
  r.path = "/docs/today.rtf";
  r.format = ReportFormat::Rtf;
  // Copied from the image so that a report in image format carries the same four sizes; the RTF
  // and PDF reports have none.
  ContentItem ri = i;
  ri.type = ContentKind::Report;
  ri.format = ReportFormat::Image;
  ContentItem p = r;
  p.format = ReportFormat::Pdf;
  ContentItem m = marker("ALERT");
  m.icon_path = "/pics/alert.png";
  m.font_family = "Helvetica";
  m.font_size = 30;
  m.text_color = "red";
  // Other tests pick from this list by position: 1 is the image and 5 the marker with every member
  // set. New kinds belong at the end, or those indexes must follow.
  return {t, i, r, ri, p, m, marker("bare")};
}

TEST(QueueFile, WritesOneItemPerLineInUtf8AndReadsItBack) {
  // One image and one full marker are enough to pin down the layout: type comes first, unset
  // members are left out, and a comma ends each line but the last.
  const std::vector<ContentItem> queue{full_queue()[1], full_queue()[5]};
  EXPECT_EQ(encode_queue(queue),
            "[\n"
            R"(  {"type": "image", "path": "/pics/map.jpg", "width": 6000, "height": 4000, "max_width": 1820, )"
            R"("max_height": 540},)"
            "\n"
            R"(  {"type": "marker", "text": "ALERT", "icon_path": "/pics/alert.png", "font_family": "Helvetica", )"
            R"("font_size": 30, "text_color": "red"})"
            "\n]\n");
  // An empty queue is still an array, written without an inner line, so that the reader accepts it
  // as a queue of no items.
  EXPECT_EQ(encode_queue({}), "[]\n");

  const auto all = full_queue();
  std::string text = encode_queue(all);
  // UTF-8 as it is: a character outside ASCII costs its own bytes, no escape.
  EXPECT_NE(text.find("\"Caf\xc3\xa9 \\\"news\\\" \\\\ [exec rm] \xf0\x9f\x98\x80\\nline two\""), std::string::npos)
      << text;
  EXPECT_EQ(text.find("\\u"), std::string::npos) << text;
  DecodedQueue back = decode_queue(text, {kScreen, {}, {}});
  EXPECT_TRUE(back.problems.empty());
  EXPECT_EQ(back.items, all);
}

// The index counts places in the file's array, good items included. It is not a position in the
// list of decoded items.
struct Bad {
  size_t index;
  std::string reason;
};

// A file with good items among bad ones: each bad one is named, the good stay.
TEST(QueueFile, SkipsBadItemsAndKeepsTheRest) {
  // Good markers stand first and last, at 0 and 21, so a reader that stopped at a bad item would
  // lose the second. The size 4294967295 is one less than 2 to the 32nd and would wrap to -1 in a
  // 32-bit int, which is a legal font size, so only a range check catches it. The 1e999 values are
  // beyond a double, yet must cost their own item and not the whole file.
  const std::string text = R"([
    {"type": "marker", "text": "first"},
    5,
    {"type": "video", "path": "a.mp4"},
    {"text": "no type"},
    {"type": 3},
    {"type": "marker"},
    {"type": "marker", "text": null},
    {"type": "image", "path": 3},
    {"type": "report", "path": "r.rtf"},
    {"type": "report", "path": "r.doc", "format": "doc"},
    {"type": "marker", "text": "x", "font_size": "big"},
    {"type": "image", "path": "p.png", "width": -1},
    {"type": "image", "path": "p.png", "width": 1.5},
    {"type": "image", "path": "p.png", "height": 1e999},
    {"type": "image", "path": "p.png", "max_width": -1e999},
    {"type": "marker", "text": "x", "font_size": 123456789012345678901234567890},
    {"type": "marker", "text": "x", "font_size": 4294967295},
    {"type": "text_with_icon", "text": "t", "font_style": "heavy"},
    {"type": "text_with_icon", "text": "t", "icon_path": false},
    {"type": "image", "path": "a\u0000b.png"},
    {"type": "marker", "text": [[[[[[[[[[[[[["deep"]]]]]]]]]]]]]]},
    {"type": "marker", "text": "last"}
  ])";
  DecodedQueue got = decode_queue(text, {kScreen, {}, {}});
  ASSERT_EQ(got.items.size(), 2u);
  EXPECT_EQ(got.items[0].text, "first");
  EXPECT_EQ(got.items[1].text, "last");
  // Problems are expected in file order, one for each bad item. A null in a required member such
  // as text is a wrong type here, whereas a null icon_path counts as absent in the next test.
  const std::vector<Bad> expected{
      {1, "expected an object, got an integer"},
      {2, "unknown type \"video\""},
      {3, "member type missing"},
      {4, "type: expected a string, got an integer"},
      {5, "member text missing"},
      {6, "text: expected a string, got null"},
      {7, "path: expected a string, got an integer"},
      {8, "member format missing"},
      {9, "unknown format \"doc\""},
      {10, "font_size: expected an integer, got a string"},
      {11, "width: must not be negative"},
      {12, "width: expected an integer, got a number"},
      {13, "height: integer out of range"},
      {14, "max_width: integer out of range"},
      {15, "font_size: integer out of range"},
      {16, "font_size: integer out of range"},
      {17, "unknown font_style \"heavy\""},
      {18, "icon_path: expected a string, got a boolean"},
      {19, "path: holds a NUL character"},
      {20, "text: expected a string, got an array"},
  };
  // Has to stop the test when the counts differ, because the loop below uses one index for both
  // lists.
  ASSERT_EQ(got.problems.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(got.problems[k].index, expected[k].index);
    EXPECT_EQ(got.problems[k].reason, expected[k].reason) << "item " << expected[k].index;
  }
}

TEST(QueueFile, ReadsWhatOtherProgramsWrite) {
  // Any layout, members in any order, null for absent, unknown members and
  // members of other kinds ignored, the last of a repeated member counts.
  const std::string text =
      "\xef\xbb\xbf[{\"text\":\"a\",\"type\":\"marker\",\"icon_path\":null,\"path\":5,\"colour\":{\"x\":[1e999]},"
      "\"text\":\"b\"},\n\t{\"type\":\"report\",\"format\":\"pdf\",\"path\":\"d.pdf\",\"width\":\"ignored\"}]";
  DecodedQueue got = decode_queue(text, {kScreen, {}, {}});
  // The message reads problems[0] only when the check fails, and then the list is not empty; on
  // success the streamed part is not evaluated.
  EXPECT_TRUE(got.problems.empty()) << got.problems[0].reason;
  ASSERT_EQ(got.items.size(), 2u);
  // Comparing the whole item covers several rules at once: the second text wins over the first,
  // the null icon_path stays unset, and the path of 5, which a marker does not use, neither raises
  // a problem nor is stored.
  EXPECT_EQ(got.items[0], marker("b"));
  EXPECT_EQ(got.items[1].format, ReportFormat::Pdf);
  // The width holds a string, but a PDF report has no use for a width, so its type is not checked
  // and the member stays empty.
  EXPECT_FALSE(got.items[1].width);
}

// JSON may spell half of a surrogate pair as an escape, which stands for no character. Such a half
// is read as U+FFFD (the bytes ef bf bd) and the text around it is kept, while a proper pair
// becomes one character of four bytes.
TEST(QueueFile, EscapesThatTheJsonLibraryRefusesCostNothingElse) {
  struct Case {
    std::string json_text;  // the text member's JSON
    std::string text;       // as read
  };
  for (const Case& c : std::vector<Case>{
           {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},  // a pair
           {R"("a\ud800b")",
            "a\xef\xbf\xbd"
            "b"},                                                // a lone high half
           {R"("a\udc00\ud800")", "a\xef\xbf\xbd\xef\xbf\xbd"},  // halves in the wrong order
           {R"("\\ud800")", "\\ud800"},                          // an escaped backslash, no escape
           {R"("\"\ud800")", "\"\xef\xbf\xbd"},                  // after an escaped quote
           {R"("1e999 \u00e9")", "1e999 \xc3\xa9"},              // a number in a string is text
       }) {
    // The unknown member x comes before the text and holds numbers beyond a double's range. Each
    // case thus also shows that a number nobody uses cannot spoil the item, whatever its sign or
    // the spelling of its exponent.
    std::string text = R"([{"type": "marker", "x": [-1e999, 2E+400], "text": )" + c.json_text + "}]";
    DecodedQueue got = decode_queue(text, {kScreen, {}, {}});
    ASSERT_EQ(got.items.size(), 1u) << c.json_text;
    EXPECT_EQ(got.items[0].text, c.text) << c.json_text;
  }
}

TEST(QueueFile, RefusesTextsThatAreNotAnArray) {
  struct Case {
    std::string text, reason;
  };
  // The last text is blank as well as one byte too long. Expecting the size message for it means
  // that the length is judged ahead of the syntax.
  for (const Case& c : std::vector<Case>{
           {"", "parse error"},
           {"[{\"type\": \"marker\", \"text\": \"x\"}", "parse error"},
           {"\xef\xbb\xbf", "parse error"},
           {"[\"\xff\"]", "invalid UTF-8"},
           {"[] []", "parse error"},
           {"{\"type\": \"marker\", \"text\": \"x\"}", "expected an array of items, got an object"},
           {"null", "expected an array of items, got null"},
           {"\"[]\"", "expected an array of items, got a string"},
           {std::string(kMaxQueueFileBytes + 1, ' '), "file too large"},
       }) {
    try {
      decode_queue(c.text, {kScreen, {}, {}});
      // Reached only if decode_queue() returned instead of throwing. The text is cut to 40
      // characters because one of the cases is longer than the largest file allowed.
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 40);
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(QueueFile, DepthCostsNeitherStackNorATree) {
  const size_t depth = 1'000'000;
  // A million open brackets would exhaust the stack of a reader that calls itself for each level.
  // The brackets of the second item balance, but the braces of the third do not, so the text as a
  // whole is no JSON and not even the good first item is returned.
  std::string deep = "[{\"type\": \"marker\", \"text\": \"kept\"}, " + std::string(depth, '[') +
                     std::string(depth, ']') + ", {\"type\": \"marker\", \"text\": " + std::string(depth, '{') + "}]";
  // The last item is not JSON: the whole file is refused, without a crash.
  EXPECT_THROW(decode_queue(deep, {kScreen, {}, {}}), Error);
  // The same nesting, now closed properly, is valid JSON. It counts as one item of the wrong type
  // at index 1, and the marker before it is kept.
  deep = "[{\"type\": \"marker\", \"text\": \"kept\"}, " + std::string(depth, '[') + std::string(depth, ']') + "]";
  DecodedQueue got = decode_queue(deep, {kScreen, {}, {}});
  EXPECT_EQ(got.items.size(), 1u);
  ASSERT_EQ(got.problems.size(), 1u);
  EXPECT_EQ(got.problems[0].reason, "expected an object, got an array");
}

TEST(QueueFile, MeasuresPicturesThatLackTheirSize) {
  std::vector<std::string> measured;
  // The callback notes each path it is asked for, so the test can tell which pictures were
  // measured as well as what came of it. An empty optional stands for a picture that cannot be
  // measured.
  QueueReadContext context{kScreen,
                           [&](const std::string& path) -> std::optional<ImageSize> {
                             measured.push_back(path);
                             if (path == "broken.png") return std::nullopt;
                             return ImageSize{6000, 4000};
                           },
                           {}};
  DecodedQueue got = decode_queue(R"([
    {"type": "image", "path": "big.jpg"},
    {"type": "image", "path": "given.png", "width": 300, "height": 200},
    {"type": "report", "format": "image", "path": "half.png", "height": 100, "max_width": 50},
    {"type": "image", "path": "broken.png"},
    {"type": "report", "format": "rtf", "path": "r.rtf"}
  ])",
                                  context);
  ASSERT_EQ(got.items.size(), 5u);
  // given.png is missing because the file states both its width and its height, and r.rtf because
  // it is no picture. half.png has only a height, so it must still be measured for its width.
  EXPECT_EQ(measured, (std::vector<std::string>{"big.jpg", "half.png", "broken.png"}));
  auto sizes = [](const ContentItem& i) {
    return std::vector<std::optional<int>>{i.width, i.height, i.max_width, i.max_height};
  };
  using V = std::vector<std::optional<int>>;
  // The bounds come from the screen when the picture is larger than they are: 6000 by 4000 is held
  // to 1820 by 540.
  EXPECT_EQ(sizes(got.items[0]), (V{6000, 4000, 1820, 540}));
  // A picture smaller than the bounds is not enlarged: at 300 by 200 its own size becomes the
  // maximum.
  EXPECT_EQ(sizes(got.items[1]), (V{300, 200, 300, 200}));
  EXPECT_EQ(sizes(got.items[2]), (V{6000, 100, 50, 100}));  // given members stand
  // A failed measurement leaves the four sizes empty but does not drop the item, which is why five
  // items are expected above.
  EXPECT_EQ(sizes(got.items[3]), (V{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(sizes(got.items[4]), (V{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

// What another program wrote, skipped items, unknown members, its spacing
// and its escapes: a change of the menu writes it all back as it was.
const std::string kOthers =
    "\xef\xbb\xbf[ {\"type\":\"marker\",\"text\":\"A\",\"priority\":7,\"expires\":{\"at\":[1e999]}} ,\n"
    "\t{\"type\": \"video\", \"path\": \"v.mp4\"},\n"
    "{\"type\":\"marker\",\"text\":\"\\u4e2d\\u6587 \\ud800\"},\n"
    "{\"type\":\"marker\",\"text\":\"C\", \"text_color\" : \"#0f0\"}\n"
    "]";
// These four constants are the elements of kOthers cut from brace to brace. The byte order mark,
// the commas and the white space between elements belong to none of them, while the spacing and
// escapes inside an element do.
const std::string kA = R"({"type":"marker","text":"A","priority":7,"expires":{"at":[1e999]}})";
const std::string kVideo = R"({"type": "video", "path": "v.mp4"})";
const std::string kB = R"({"type":"marker","text":"\u4e2d\u6587 \ud800"})";
const std::string kC = R"({"type":"marker","text":"C", "text_color" : "#0f0"})";

struct EditCase {
  // Also used as the last part of the test's name, so it must be unique in the table and hold
  // nothing but letters, digits and underscores.
  const char* name;
  std::function<void(QueueDocument&)> edit;
  std::vector<std::string> elements;  // the file's array afterwards
  std::string texts;                  // its items' texts, as read back
};

class QueueRewrite : public testing::TestWithParam<EditCase> {};

TEST_P(QueueRewrite, KeepsWhatTheChangeLeavesAloneByteForByte) {
  // The document is built from the decoded file, so it holds four elements but three items: the
  // video is kept as bytes and has no item of its own.
  QueueDocument doc(decode_queue(kOthers, {kScreen, {}, {}}));
  ASSERT_EQ(doc.elements(), (std::vector<std::string>{kA, kVideo, kB, kC}));
  GetParam().edit(doc);
  const std::string text = doc.encode();
  DecodedQueue back = decode_queue(text, {kScreen, {}, {}});
  // Compares what a second decoding finds in the written text, not what the document says about
  // itself, so an error in encode() cannot hide.
  EXPECT_EQ(back.elements, GetParam().elements) << text;
  std::string texts;
  // B's escapes read as its characters, the lone surrogate as U+FFFD.
  for (const ContentItem& i : back.items) texts += i.text == "\xe4\xb8\xad\xe6\x96\x87 \xef\xbf\xbd" ? "B" : i.text;
  EXPECT_EQ(texts, GetParam().texts);
  // The skipped item is still skipped, for the same reason, and said once.
  const bool video =
      std::find(GetParam().elements.begin(), GetParam().elements.end(), kVideo) != GetParam().elements.end();
  // The video's problem has to come back exactly when its element is still there: a skipped item
  // is neither repaired nor lost by an edit elsewhere.
  ASSERT_EQ(back.problems.size(), video ? 1u : 0u);
  EXPECT_EQ(doc.items(), back.items);
}

// The positions passed to remove() and swap() count items and pass over the skipped video. So
// swap(0, 1) exchanges kA and kB, which are elements 0 and 2, and remove(2) takes out kC, which is
// element 3. An appended item is written in the encoder's own spacing, and remove_items() leaves
// the video behind.
INSTANTIATE_TEST_SUITE_P(
    Edits, QueueRewrite,
    testing::Values(EditCase{"Nothing", [](QueueDocument&) {}, {kA, kVideo, kB, kC}, "ABC"},
                    EditCase{"RemoveTheFirst", [](QueueDocument& d) { d.remove(0); }, {kVideo, kB, kC}, "BC"},
                    EditCase{"RemoveTheLast", [](QueueDocument& d) { d.remove(2); }, {kA, kVideo, kB}, "AB"},
                    // The skipped element keeps its place in the array.
                    EditCase{
                        "MoveAcrossASkippedItem", [](QueueDocument& d) { d.swap(0, 1); }, {kB, kVideo, kA, kC}, "BAC"},
                    EditCase{"Append",
                             [](QueueDocument& d) { d.append(marker("D")); },
                             {kA, kVideo, kB, kC, R"({"type": "marker", "text": "D"})"},
                             "ABCD"},
                    EditCase{"RemoveEveryItem", [](QueueDocument& d) { d.remove_items(); }, {kVideo}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The picked item, found again in the file as another program left it.
TEST(QueueDocumentFind, FindsThePickedItemOrSaysItCannotBeTold) {
  // Builds documents whose items differ in their text alone, so that items with the same text are
  // equal and only their order and number can tell them apart.
  auto doc = [](std::initializer_list<const char*> texts) {
    QueueDocument d;
    for (const char* t : texts) d.append(marker(t));
    return d;
  };
  struct Case {
    QueueDocument shown;
    size_t picked;
    QueueDocument now;
    std::optional<size_t> at;
  };
  // Equal items are told apart by their place among their equals, and only while the number of
  // equals is unchanged. The last A of A, X, A is the second of two: in Y, A, X, A there are still
  // two, so the second is found at 3. With three of them, or just one, the answer is empty, not a
  // guess.
  const Case cases[] = {
      {doc({"A", "B", "C"}), 1, doc({"X", "A", "B", "C"}), 2},             // one put before it
      {doc({"A", "B", "C"}), 1, doc({"C", "B", "A"}), 1},                  // reordered
      {doc({"A", "B", "C"}), 1, doc({"A", "C"}), std::nullopt},            // gone
      {doc({"A", "X", "A"}), 2, doc({"Y", "A", "X", "A"}), 3},             // equal items keep their order
      {doc({"A", "X", "A"}), 2, doc({"A", "A", "X", "A"}), std::nullopt},  // which A: cannot be told
      {doc({"A", "X", "A"}), 0, doc({"X", "A"}), std::nullopt},
  };
  for (const Case& c : cases) {
    const QueueDocument::ItemRef r = c.shown.ref(c.picked);
    EXPECT_EQ(c.now.find(r), c.at) << r.text << " #" << r.ordinal;
    // refs() describes the whole list at once and must agree with ref() on a single item, or a
    // choice made through one could not be looked up through the other.
    const std::vector<QueueDocument::ItemRef> all = c.shown.refs();
    ASSERT_EQ(all.size(), c.shown.items().size());
    EXPECT_EQ(all[c.picked].ordinal, r.ordinal);
    EXPECT_EQ(all[c.picked].count, r.count);
  }
}

// A file the reader takes is written back in a form it takes, however near
// the limit it was; a change that would pass the limit is refused.
TEST(QueueRewriteSize, AFileWithinTheLimitStaysWithinIt) {
  const size_t limit = kMaxQueueFileBytes;
  // Repeats the unit while the text still fits with its tail. The result is never over the limit
  // and falls short of it by less than one unit.
  auto padded = [&](const std::string& head, const std::string& unit, const std::string& tail) {
    std::string out = head;
    while (out.size() + unit.size() + tail.size() <= limit) out += unit;
    return out + tail;
  };
  // 3-byte characters: as \u escapes the file would be twice the limit.
  std::string chinese = padded("[{\"type\": \"marker\", \"text\": \"", "\xe4\xb8\xad", "\"}]");
  // Small elements on one line: one a line would not fit.
  const std::string small = R"({"type":"marker","text":"a"})";
  // An element is 28 bytes and its comma makes 29. A line break and two spaces for each would make
  // that 32, far too much for a file that has less than 29 bytes to spare.
  std::string tiny = padded("[" + small, "," + small, "]");
  std::string escaped = padded("[{\"type\":\"marker\",\"text\":\"", "\\u4e2d", "\"}]");
  for (const std::string* text : {&chinese, &tiny, &escaped}) {
    ASSERT_LE(text->size(), limit);
    QueueDocument doc(decode_queue(*text, {kScreen, {}, {}}));
    ASSERT_FALSE(doc.items().empty());
    // Encoding without an edit must not grow the file past the limit, even where the usual layout
    // or another spelling of the characters would.
    const std::string same = doc.encode();
    EXPECT_LE(same.size(), limit);
    EXPECT_EQ(decode_queue(same, {kScreen, {}, {}}).items, doc.items());
    // One more item cannot be written.
    QueueDocument more = doc;
    // The room left is less than one unit of padding, and the added item needs at least that much
    // together with its comma, so encode() has to throw in all three cases.
    more.append(doc.items()[0]);
    try {
      more.encode();
      ADD_FAILURE() << "a file over the limit was written";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("at most " + std::to_string(limit)), std::string::npos) << e.what();
    }
  }
  // Written anew, the characters are UTF-8: the text fits as it read.
  QueueDocument fresh;
  // The item alone goes into a new document, so there are no old bytes to reuse. Line breaks and
  // indentation as encode_queue() writes them would add five bytes where at most two are free, so
  // a tighter layout is needed here.
  fresh.append(QueueDocument(decode_queue(chinese, {kScreen, {}, {}})).items()[0]);
  EXPECT_LE(fresh.encode().size(), limit);
}

// Bytes that are no UTF-8 (a text typed into the program may hold them) are
// written as U+FFFD, never as a file the reader refuses.
TEST(QueueFile, WritesControlCharactersAndBadBytesSoTheyReadBack) {
  // The literal is split because b is a hex digit and would otherwise be read as part of \xff. The
  // six bytes are a, two control characters, a byte that is never UTF-8, b, and a lead byte with
  // nothing after it.
  ContentItem m =
      marker(std::string("a\x01\x7f\xff"
                         "b\xc3",
                         6));
  DecodedQueue back = decode_queue(encode_queue({m}), {kScreen, {}, {}});
  ASSERT_EQ(back.items.size(), 1u);
  // The control characters return unchanged, and each of the two bad bytes has become one U+FFFD.
  EXPECT_EQ(back.items[0].text,
            "a\x01\x7f\xef\xbf\xbd"
            "b\xef\xbf\xbd");
}

// Captures stdout from its construction until lines() is called, which ends the capture and so can
// be called just once. Googletest allows one capture at a time, hence the inner scopes in the
// tests that need several.
struct Console {
  Console() { testing::internal::CaptureStdout(); }
  std::string lines() { return testing::internal::GetCapturedStdout(); }
};

TEST(QueueFileOnDisk, SaysEachProblemOnOneLineAndNeverWritesTheFile) {
  test::TempDir dir;
  const auto path = queue_file_beside(dir / "settings.txt");
  EXPECT_EQ(path, dir / "content_queue.json");
  const QueueReadContext context{kScreen, {}, {}};
  {
    Console console;
    QueueFileRead got = read_queue_file(path, context);
    // No file yet is a normal state with an outcome of its own: nothing is said and no empty file
    // is created.
    EXPECT_EQ(got.status, QueueFileRead::Outcome::Missing);
    EXPECT_EQ(console.lines(), "");
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  {
    test::write_file(path, R"([{"type": "marker", "text": "a"}, {"type": "video"}, 7])");
    Console console;
    QueueFileRead got = read_queue_file(path, context);
    EXPECT_EQ(got.status, QueueFileRead::Outcome::Read);
    EXPECT_EQ(got.items, std::vector<ContentItem>{marker("a")});
    const std::string prefix = "Error reading content queue: " + path.string() + ": item at index ";
    EXPECT_EQ(console.lines(),
              prefix + "1: unknown type \"video\"\n" + prefix + "2: expected an object, got an integer\n");
  }
  // An array is missing, cut short, or too long. In these cases the whole file fails with one
  // line, unlike the bad items above, which get a line each.
  for (const std::string& bad :
       {std::string("{\"type\": \"marker\"}"), std::string("[{\"type\": "), std::string(kMaxQueueFileBytes + 1, ' ')}) {
    test::write_file(path, bad);
    // Taken after the test's own write and before the read, so that a rewrite with the same bytes
    // could still show up as a changed time.
    const auto mtime = std::filesystem::last_write_time(path);
    Console console;
    QueueFileRead got = read_queue_file(path, context);
    EXPECT_EQ(got.status, QueueFileRead::Outcome::Failed);
    EXPECT_TRUE(got.items.empty());
    std::string out = console.lines();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the prefix.
    EXPECT_EQ(out.rfind("Error reading content queue: " + path.string() + ": ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(test::read_file(path), bad);
    EXPECT_EQ(std::filesystem::last_write_time(path), mtime);
  }
  {
    Console console;
    EXPECT_EQ(read_queue_file(dir.path(), context).status, QueueFileRead::Outcome::Failed);  // a directory
    EXPECT_NE(console.lines().find("Error reading content queue: "), std::string::npos);
  }
}

TEST(QueueFileOnDisk, ManyBadItemsSayTheFirstFewAndACount) {
  test::TempDir dir;
  const auto path = dir / "content_queue.json";
  std::string text = "[{\"type\": \"marker\", \"text\": \"kept\"}";
  // The good marker is at index 0, so the bad items run from index 1 to 100,000.
  for (int i = 0; i < 100'000; ++i) text += ", 7";
  test::write_file(path, text + "]");
  Console console;
  QueueFileRead got = read_queue_file(path, {kScreen, {}, {}});
  EXPECT_EQ(got.items, std::vector<ContentItem>{marker("kept")});
  const std::string prefix = "Error reading content queue: " + path.string() + ": ";
  std::string expected;
  for (size_t i = 1; i <= kProblemLines; ++i)
    expected += prefix + "item at index " + std::to_string(i) + ": expected an object, got an integer\n";
  // The lines printed one by one are taken off the total, and this last line accounts for the
  // rest, so the output stays short however many items are bad.
  expected += prefix + std::to_string(100'000 - kProblemLines) + " more items skipped\n";
  EXPECT_EQ(console.lines(), expected);
}

TEST(QueueFileOnDisk, WriteReplacesTheFileAndReadsBack) {
  test::TempDir dir;
  const auto path = dir / "content_queue.json";
  // The old content is no JSON, so the read below can succeed only if the write replaced it
  // entirely instead of adding to it.
  test::write_file(path, "not json");
  write_queue_file(path, full_queue());
  Console console;
  QueueFileRead got = read_queue_file(path, {kScreen, {}, {}});
  EXPECT_EQ(console.lines(), "");
  EXPECT_EQ(got.items, full_queue());
  // A missing folder is not created on the way; the write reports it by throwing.
  EXPECT_THROW(write_queue_file(dir / "no such dir" / "content_queue.json", {}), Error);
}

// Names are UTF-8 inside the program: a folder named outside the system's
// code page is written, read back and named on the console as it is.
TEST(QueueFileOnDisk, AFolderWithANonAsciiNameWorks) {
  test::TempDir dir;
  const std::string folder = "Z\xc3\xbcrich \xe2\x98\x80";
  // The name is converted explicitly because a path made from a plain char string is read in the
  // system's code page on Windows, which would give a different folder.
  const auto here = dir.path() / path_from_utf8(folder);
  std::filesystem::create_directory(here);
  const auto path = queue_file_beside(here / "settings.txt");
  write_queue_file(path, full_queue());
  {
    Console console;
    EXPECT_EQ(read_queue_file(path, {kScreen, {}, {}}).items, full_queue());
    EXPECT_EQ(console.lines(), "");
  }
  test::write_file(path, "[7]");
  Console console;
  read_queue_file(path, {kScreen, {}, {}});
  // Expects the path through utf8_of() and not string(), which on Windows would convert the name
  // to the system's code page.
  EXPECT_EQ(console.lines(), "Error reading content queue: " + utf8_of(path) +
                                 ": item at index 0: expected an object, got an integer\n");
}

}  // namespace
}  // namespace orv::content
