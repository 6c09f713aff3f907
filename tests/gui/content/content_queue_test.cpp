// The content queue on a real canvas: each kind drawn where it belongs, the
// exit test and the advance, the round's end, the strip's enlargement, the
// items travelling with the text, and the queue file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "content/content_queue.hpp"
#include "content/queue_dialog.hpp"
#include "settings/settings_store.hpp"
#include "support/pictures.hpp"
#include "support/ticker_fixture.hpp"

namespace orv::test {
namespace {

using content::ContentItem;
using content::ContentKind;
using content::ReportFormat;

// A one-page PDF, 200 x 100 points, filled red. Written by hand; poppler
// rebuilds the cross-reference table it lacks.
constexpr const char* kPdf =
    "%PDF-1.4\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >> endobj\n"
    "4 0 obj << /Length 30 >> stream\n1 0 0 rg 0 0 200 100 re f\nendstream endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

class Content : public TickerTest {
 public:
  // The table's checks read the canvas through these.
  using TickerTest::coords;
  using TickerTest::dir;
  using TickerTest::itemcget;
  using TickerTest::ticker;
  using TickerTest::tk;

  // The ticker with the loop's own timer far away: the tests tick by hand.
  TextTicker& make(const std::string& extra = "") { return make_ticker(R"({"scroll_speed": 100000)" + extra + "}"); }
  content::ContentQueue& q() { return ticker->content_queue(); }
  // The queue, with the pictures its first item shows decoded (they are
  // decoded off this thread and arrive through the event loop).
  void set_queue(std::vector<ContentItem> items) {
    q().set_queue(std::move(items));
    settle();
  }
  void settle() {
    ASSERT_TRUE(pump_until([&] { return q().pictures_pending() == 0; }, 20000));
  }
  void tick() { ticker->scroll_text(); }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  std::string type_of(int id) { return tk->call({ticker->strip().canvas, "type", id}).str(); }
  std::vector<int> ids() { return q().rich_content_ids(); }
  int image_width(int id) { return tk->call({"image", "width", itemcget(id, "-image")}).as_int(); }
  int image_height(int id) { return tk->call({"image", "height", itemcget(id, "-image")}).as_int(); }
  // Sends the main text far out of the strip, so that the next tick's exit
  // test ends an item that follows it.
  // Ticks until an item shows (a large report is read meanwhile, off the UI
  // thread); false after the deadline.
  bool tick_until_shown(int timeout_ms = 30000) {
    return pump_until(
        [&] {
          tick();
          return q().current_content_item().has_value();
        },
        timeout_ms);
  }
  void send_text_away() { tk->call({ticker->strip().canvas, "coords", ticker->strip().text_id(), -100000, -100000}); }
};

ContentItem marker(const std::string& text, std::optional<std::string> icon = std::nullopt) {
  ContentItem i;
  i.type = ContentKind::Marker;
  i.text = text;
  i.icon_path = std::move(icon);
  i.font_size = 24;
  i.text_color = "#ff0000";
  return i;
}

ContentItem image(const std::string& path, int w, int h, bool report = false) {
  ContentItem i;
  i.type = report ? ContentKind::Report : ContentKind::Image;
  if (report) i.format = ReportFormat::Image;
  i.path = path;
  i.width = w;
  i.height = h;
  i.max_width = std::min(w, kScreenWidth - 100);
  i.max_height = std::min(h, kScreenHeight / 2);
  return i;
}

struct KindCase {
  const char* name;
  std::function<ContentItem(Content&)> item;
  int strip_height;  // after the first tick; -1: the check says
  bool text_shown;
  std::function<void(Content&)> check;  // the drawn items, after the first tick (before the move)
};

class EachKind : public Content, public ::testing::WithParamInterface<KindCase> {};

constexpr int W = kScreenWidth;

const KindCase kKinds[] = {
    {"MarkerWithIcon", [](Content& c) { return marker("ALERT", plain_picture(c.dir, "icon.png", 40, 40, "lime")); },
     24 + 40 + 60, false,
     [](Content& c) {
       // r = 12; start (W, 62): oval, icon 19 px, bold text, all moved 1 px left.
       auto d = c.ids();
       ASSERT_EQ(d.size(), 3u);
       EXPECT_EQ(c.type_of(d[0]), "oval");
       EXPECT_EQ(c.coords(d[0]), (std::vector<double>{W - 32.0 - 1, 50, W - 12.0 - 1, 74}));
       EXPECT_EQ(c.itemcget(d[0], "-fill"), "#ff0000");
       EXPECT_EQ(c.itemcget(d[0], "-width"), "2.0");
       EXPECT_EQ(c.type_of(d[1]), "image");
       EXPECT_EQ(c.coords(d[1]), (std::vector<double>{W - 22.0 - 1, 62}));
       EXPECT_EQ(c.image_width(d[1]), 19);
       EXPECT_EQ(c.image_height(d[1]), 19);
       EXPECT_EQ(c.type_of(d[2]), "text");
       EXPECT_EQ(c.coords(d[2]), (std::vector<double>{W - 1.0, 62}));
       EXPECT_EQ(c.itemcget(d[2], "-text"), "ALERT");
       EXPECT_EQ(c.itemcget(d[2], "-anchor"), "w");
       EXPECT_EQ(c.itemcget(d[2], "-fill"), "#ff0000");
     }},
    {"MarkerWithoutIconTextShownLiterally",
     [](Content& c) { return marker("[exec touch " + (c.dir / "evaluated").string() + "]"); }, 24 + 40, false,
     [](Content& c) {
       auto d = c.ids();
       ASSERT_EQ(d.size(), 2u);
       EXPECT_EQ(c.itemcget(d[1], "-text"), "[exec touch " + (c.dir / "evaluated").string() + "]");
       EXPECT_FALSE(std::filesystem::exists(c.dir / "evaluated"));
     }},
    {"TextWithIcon",
     [](Content& c) {
       ContentItem i;
       i.type = ContentKind::TextWithIcon;
       i.text = "News";
       i.icon_path = plain_picture(c.dir, "icon.png", 30, 60, "lime");
       i.font_size = 20;
       return i;
     },
     60 + 24 + 60, true,
     [](Content& c) {
       // Icon 24 x 24 at x = W - (4 * 20) / 4 - 12 - 10, y = h/2 of the enlarged strip.
       auto d = c.ids();
       ASSERT_EQ(d.size(), 1u);
       EXPECT_EQ(c.coords(d[0]), (std::vector<double>{W - 42.0 - 1, 72}));
       EXPECT_EQ(c.image_width(d[0]), 24);
       EXPECT_EQ(c.image_height(d[0]), 24);
       // In the text's place; the ticker's own text stays its own.
       EXPECT_EQ(c.itemcget(c.ticker->strip().text_id(), "-text"), "News");
       EXPECT_EQ(c.ticker->settings().strip.text_content, "WELCOME TO KV-9");
     }},
    {"ImageScaledToItsLimits",
     [](Content& c) { return image(plain_picture(c.dir, "wide.png", 2400, 600, "blue"), 2400, 600); },
     // 1180 * 600 / 2400 = 295 < 360
     295 + 40, false,
     [](Content& c) {
       auto d = c.ids();
       ASSERT_EQ(d.size(), 1u);
       EXPECT_EQ(c.image_width(d[0]), 1180);
       EXPECT_EQ(c.image_height(d[0]), 295);
       EXPECT_EQ(c.coords(d[0]), (std::vector<double>{W - 1.0, 167}));
       EXPECT_EQ(c.itemcget(d[0], "-anchor"), "center");
     }},
    {"ImageReportKeptSmall",
     [](Content& c) { return image(plain_picture(c.dir, "small.jpg", 300, 200, "blue"), 300, 200, true); }, 200 + 40,
     false,
     [](Content& c) {
       auto d = c.ids();
       ASSERT_EQ(d.size(), 1u);
       EXPECT_EQ(c.image_width(d[0]), 300);
       EXPECT_EQ(c.image_height(d[0]), 200);
     }},
    {"RtfReportLines",
     [](Content& c) {
       ContentItem i;
       i.type = ContentKind::Report;
       i.format = ReportFormat::Rtf;
       i.path = c.write("r.rtf", R"({\rtf1 {\fonttbl x}First line\par \b Second\par Third})");
       return i;
     },
     -1, false,
     [](Content& c) {
       // Three lines a line height apart, around the middle; the strip holds
       // them (and the rule's 3 * 34 + 40 at least).
       auto d = c.ids();
       ASSERT_EQ(d.size(), 3u);
       const int line = c.tk->call({"font", "metrics", c.itemcget(d[0], "-font"), "-linespace"}).as_int();
       const int h = c.ticker->strip().height();
       EXPECT_EQ(h, std::max(3 * 34 + 40, 3 * line + 40));
       const int first = h / 2 - line, last = h / 2 + line;
       EXPECT_EQ(c.coords(d[0]), (std::vector<double>{W - 1.0, static_cast<double>(first)}));
       EXPECT_EQ(c.coords(d[2]), (std::vector<double>{W - 1.0, static_cast<double>(last)}));
       EXPECT_EQ(c.itemcget(d[1], "-text"), "Second");
       EXPECT_EQ(c.itemcget(d[0], "-width"), "0") << "one line each, never wrapped";
       EXPECT_EQ(c.tk->call({"lindex", c.itemcget(d[0], "-font"), 2}).str(), "bold");
     }},
    {"PdfReportFirstPage",
     [](Content& c) {
       ContentItem i;
       i.type = ContentKind::Report;
       i.format = ReportFormat::Pdf;
       i.path = c.write("r.pdf", kPdf);
       return i;
     },
     400, false,
     [](Content& c) {
       auto d = c.ids();
       ASSERT_EQ(d.size(), 1u);
       EXPECT_EQ(c.image_width(d[0]), 200);
       EXPECT_EQ(c.image_height(d[0]), 100);
     }},
    {"MissingImageDrawsNothing", [](Content& c) { return image((c.dir / "gone.png").string(), 100, 100); }, 140, false,
     [](Content& c) { EXPECT_TRUE(c.ids().empty()); }},
};

TEST_P(EachKind, IsDrawnAtItsStartAndEnlargesTheStrip) {
  const KindCase& k = GetParam();
  TextTicker& t = make();
  set_queue({k.item(*this)});
  tick();
  ASSERT_TRUE(q().current_content_item());
  if (k.strip_height >= 0) {
    EXPECT_EQ(t.strip().height(), k.strip_height);
  }
  EXPECT_EQ(cget(t.strip().canvas, "-height"), std::to_string(t.strip().height()));
  EXPECT_EQ(itemcget(t.strip().text_id(), "-state"), k.text_shown ? "normal" : "hidden");
  k.check(*this);
  // Drawn where the text stands: above it, below nothing of the logo's.
  for (int id : ids())
    EXPECT_GT(tk->call({t.strip().canvas, "find", "above", t.strip().text_id()}).elements().size(), 0u) << id;
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A change of direction while an item shows: what is drawn for it stands
// where it would had the item started in the new direction, and goes on with
// the text from there.
class EachKindTurning : public EachKind {
 protected:
  struct Drawn {
    std::string type;
    std::vector<double> at;
    std::string anchor;
  };
  // Every drawn item and the text, after `ticks` more ticks.
  std::vector<Drawn> drawn_after(int ticks) {
    for (int i = 0; i < ticks; ++i) tick();
    std::vector<int> items = ids();
    items.push_back(ticker->strip().text_id());
    std::vector<Drawn> out;
    for (int id : items) {
      const std::string type = type_of(id);
      out.push_back({type, coords(id), type == "oval" ? "" : itemcget(id, "-anchor")});
    }
    return out;
  }
};

TEST_P(EachKindTurning, IsDrawnAgainAtTheNewStart) {
  const KindCase& k = GetParam();
  struct Turn {
    const char* from;
    const char* to;
    Direction to_direction;
  };
  for (const Turn& turn : {Turn{"left", "right", Direction::right}, Turn{"right", "left", Direction::left},
                           Turn{"left", "up", Direction::up}, Turn{"up", "down", Direction::down}}) {
    const std::string name = std::string(turn.from) + " to " + turn.to;
    // Started in the new direction...
    make(std::string(R"(, "text_direction": ")") + turn.to + "\"");
    set_queue({k.item(*this)});
    const std::vector<Drawn> fresh = drawn_after(3);
    restart();
    // ...and turned to it on the way.
    TextTicker& t = make(std::string(R"(, "text_direction": ")") + turn.from + "\"");
    set_queue({k.item(*this)});
    drawn_after(5);
    t.set_text_direction(turn.to_direction);
    ASSERT_TRUE(q().current_content_item()) << name;
    EXPECT_EQ(q().current_content_index(), 0) << name;
    // The first tick after the turn moves what the turn drew one step, as the
    // first tick of an item does.
    const std::vector<Drawn> turned = drawn_after(3);
    ASSERT_EQ(turned.size(), fresh.size()) << name;
    for (size_t i = 0; i < fresh.size(); ++i) {
      EXPECT_EQ(turned[i].type, fresh[i].type) << name << " #" << i;
      EXPECT_EQ(turned[i].at, fresh[i].at) << name << " #" << i;
      EXPECT_EQ(turned[i].anchor, fresh[i].anchor) << name << " #" << i;
    }
    restart();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachKindTurning, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Content, ExitAdvancesThenTheRoundEndsWithTheOwnTextAndHeight) {
  TextTicker& t = make(R"(, "text_content": "OWN")");
  ContentItem text_item;
  text_item.type = ContentKind::TextWithIcon;
  text_item.text = "ITEM";
  set_queue({image(plain_picture(dir, "p.png", 200, 200, "red"), 200, 200), text_item, marker("M")});

  tick();
  EXPECT_EQ(q().current_content_index(), 0);
  EXPECT_EQ(t.strip().height(), 240);
  // The picture's own box decides: the hidden text leaving changes nothing.
  send_text_away();
  tick();
  EXPECT_EQ(q().current_content_index(), 0);
  tk->call({t.strip().canvas, "coords", ids()[0], -1000, 100});
  tick();
  EXPECT_EQ(q().current_content_index(), 1);
  EXPECT_EQ(itemcget(t.strip().text_id(), "-text"), "ITEM");
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-text"), "ITEM");
  EXPECT_EQ(t.settings().strip.text_content, "OWN");
  EXPECT_EQ(itemcget(t.strip().text_id(), "-state"), "normal");
  EXPECT_EQ(t.strip().height(), 240) << "a smaller item leaves the strip as it is";
  EXPECT_EQ(q().photo_count(), 0u);

  send_text_away();
  tick();
  EXPECT_EQ(q().current_content_index(), 2);
  EXPECT_EQ(itemcget(t.strip().text_id(), "-state"), "hidden");

  send_text_away();
  tick();
  // The round has ended: first item next, strip and text as before it.
  EXPECT_EQ(q().current_content_index(), 0);
  EXPECT_FALSE(q().current_content_item());
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(t.strip().height(), 60);
  EXPECT_FALSE(t.strip().dynamic_height_active());
  EXPECT_EQ(cget(t.strip().canvas, "-height"), "60");
  EXPECT_EQ(itemcget(t.strip().text_id(), "-state"), "normal");
  EXPECT_EQ(itemcget(t.strip().text_shadow_id(), "-state"), "normal");
  EXPECT_EQ(itemcget(t.strip().text_id(), "-text"), "OWN");
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{W - 1.0, 30}));

  // The own text's pass, then the first item again.
  tick();
  EXPECT_FALSE(q().current_content_item());
  send_text_away();
  tick();
  EXPECT_TRUE(q().current_content_item());
  EXPECT_EQ(q().current_content_index(), 0);
}

TEST_F(Content, ATextWithIconStandsInForTheTextWithoutReplacingIt) {
  TextTicker& t = make(R"(, "text_content": "OWN")");
  ContentItem text_item;
  text_item.type = ContentKind::TextWithIcon;
  text_item.text = "ITEM";
  set_queue({text_item});
  tick();
  ASSERT_EQ(itemcget(t.strip().text_id(), "-text"), "ITEM");

  // A text file read meanwhile becomes the ticker's own text, behind the item.
  questions.files.push_back(write("news.txt", "FROM FILE"));
  t.load_text_file();
  EXPECT_EQ(itemcget(t.strip().text_id(), "-text"), "ITEM");
  EXPECT_EQ(t.settings().strip.text_content, "FROM FILE");
  send_text_away();
  tick();  // the round ends
  EXPECT_EQ(itemcget(t.strip().text_id(), "-text"), "FROM FILE");

  // The item again, and the strip closed (Escape): the settings keep the
  // own text.
  send_text_away();
  tick();
  ASSERT_EQ(itemcget(t.strip().text_id(), "-text"), "ITEM");
  t.close_ticker();
  ASSERT_TRUE(root_destroyed());
  Settings saved;
  ASSERT_TRUE(settings::load_file(settings_file(), saved));
  EXPECT_EQ(saved.strip.text_content, "FROM FILE");
}

TEST_F(Content, TheNextPictureIsDecodedAheadWhileAnItemShows) {
  TextTicker& t = make();
  // The picture's file gives no sizes: measured when it is decoded ahead.
  ContentItem picture = image(plain_picture(dir, "p.png", 400, 100, "red"), 0, 0);
  picture.width = picture.height = picture.max_width = picture.max_height = std::nullopt;
  set_queue({marker("M"), picture});
  tick();
  ASSERT_EQ(q().current_content_index(), 0);
  ASSERT_TRUE(pump_until([&] { return q().next_picture_ready(); }));
  EXPECT_EQ(q().rich_content_queue()[1].width, 400);
  send_text_away();
  tick();
  ASSERT_EQ(q().current_content_index(), 1);
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_EQ(image_width(ids()[0]), 400);
  EXPECT_EQ(image_height(ids()[0]), 100);
  EXPECT_FALSE(q().next_picture_ready()) << "taken by the switch";
  EXPECT_EQ(t.strip().height(), 140);
}

// The UI thread never waits for a decode: a picture not decoded when its item
// starts is drawn when it arrives, where the item has travelled to by then.
TEST_F(Content, APictureStillDecodingAtItsStartIsDrawnWhereTheItemHasGot) {
  TextTicker& t = make();
  q().set_queue({image(plain_picture(dir, "wide.png", 2400, 600, "blue"), 2400, 600)});
  tick();  // starts the item: its picture is on its way
  ASSERT_TRUE(q().current_content_item());
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(t.strip().height(), 335) << "enlarged at once from the item's sizes";
  for (int i = 0; i < 4; ++i) tick();
  ASSERT_TRUE(pump_until([&] { return ids().size() == 1; }, 20000));
  EXPECT_EQ(image_width(ids()[0]), 1180);
  EXPECT_EQ(coords(ids()[0]), (std::vector<double>{W - 5.0, 167}));
  tick();
  EXPECT_EQ(coords(ids()[0]), (std::vector<double>{W - 6.0, 167})) << "and travels on with the text";
}

// Sizes in the queue file beyond the screen are held to what a measured
// picture gets: the screen's width less 100, half its height.
TEST_F(Content, LimitsFromTheFileAreHeldToTheScreen) {
  make();
  ContentItem big = image(plain_picture(dir, "big.png", 3000, 2000, "blue"), 3000, 2000);
  big.max_width = big.max_height = 16384;
  set_queue({big});
  tick();
  ASSERT_EQ(ids().size(), 1u);
  // 3000 x 2000 to 1180 wide (786 high), then to 360 high: 540 x 360.
  EXPECT_EQ(image_width(ids()[0]), 540);
  EXPECT_EQ(image_height(ids()[0]), 360);
}

// A round's pictures are kept for the next one (no decode at all), and a
// file that changes is decoded again.
TEST_F(Content, PicturesAreKeptForTheNextRoundUntilTheirFileChanges) {
  make();
  const std::string path = plain_picture(dir, "p.png", 200, 200, "red");
  set_queue({image(path, 200, 200)});
  auto show_round = [&] {
    tick();
    ASSERT_EQ(ids().size(), 1u);
    tk->call({ticker->strip().canvas, "coords", ids()[0], -1000, 100});
    tick();  // the round ends; the first picture is asked for again
  };
  show_round();
  EXPECT_EQ(q().pictures_pending(), 0) << "kept: nothing to decode";
  EXPECT_TRUE(q().next_picture_ready());
  EXPECT_GE(q().kept_picture_bytes(), 200u * 200 * 4);

  // A new picture under the same name.
  plain_picture(dir, "p.png", 200, 200, "lime");
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  send_text_away();
  tick();  // the own text's pass ends: the item again, its picture on its way
  EXPECT_TRUE(ids().empty());
  ASSERT_TRUE(pump_until([&] { return ids().size() == 1; }, 20000));
  const std::string photo = itemcget(ids()[0], "-image");
  EXPECT_EQ(tk->call({photo, "get", 100, 100}).str(), "0 255 0");
}

// A picture that fails is said once, not at every round; again when its
// file changes.
TEST_F(Content, AFailingPictureIsSaidOnceUntilItsFileChanges) {
  make();
  const std::string path = write("not-a-picture.png", "plain text");
  set_queue({image(path, 100, 100)});
  auto rounds = [&](int n) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < n; ++i) {
      tick();  // the item; nothing drawn, so the text's box decides
      EXPECT_TRUE(ids().empty());
      send_text_away();
      tick();  // the round ends
      send_text_away();
      settle();
    }
    return testing::internal::GetCapturedStdout();
  };
  const std::string line = "Error loading image: '" + path + "' is not a PNG, JPEG, BMP or ICO image\n";
  EXPECT_EQ(rounds(3), line);
  write("not-a-picture.png", "other text");
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_EQ(rounds(2), line);
}

TEST_F(Content, EnlargesOnlyAboveThePresentHeight) {
  TextTicker& t = make(R"(, "font_size": 72)");  // 113 high; the marker (24) asks for 64
  set_queue({marker("M")});
  tick();
  EXPECT_EQ(t.strip().height(), 113);
  EXPECT_FALSE(t.strip().dynamic_height_active());
  // While enlarged, a font change leaves the height alone.
  set_queue({image(plain_picture(dir, "p.png", 100, 300, "red"), 100, 300)});
  send_text_away();
  tick();  // the marker ends, and the round
  send_text_away();
  tick();  // the own text's pass ends: the image
  ASSERT_EQ(t.strip().height(), 340);
  EXPECT_TRUE(pump_until([&] { return window_height() == 340; }));
  t.settings().strip.font_size = 24;
  t.update_text();
  EXPECT_EQ(t.strip().height(), 340);
  EXPECT_EQ(t.strip().user_selected_height(), 113);
}

// A marker in a font of its own, larger than the strip's: the strip grows
// until its whole text, every line, lies inside it.
struct BigMarkerCase {
  const char* name;
  const char* text;
  int font_size;
};

class BigMarker : public Content, public ::testing::WithParamInterface<BigMarkerCase> {};

TEST_P(BigMarker, GrowsTheStripAroundItsWholeText) {
  const BigMarkerCase& c = GetParam();
  TextTicker& t = make(R"(, "text_content": "T", "text_direction": "right")");
  ContentItem m = marker(c.text);
  m.font_size = c.font_size;
  set_queue({m});
  tick();
  ASSERT_EQ(ids().size(), 2u);
  std::vector<int> box;
  for (const tk::Obj& v : tk->call({t.strip().canvas, "bbox", ids()[1]}).elements()) box.push_back(v.as_int());
  ASSERT_EQ(box.size(), 4u);
  EXPECT_GE(box[1], 0) << "cut at the top";
  EXPECT_LE(box[3], t.strip().height()) << "cut at the bottom";
  EXPECT_EQ(cget(t.strip().canvas, "-height"), std::to_string(t.strip().height()));
  EXPECT_TRUE(pump_until([&] { return window_height() == t.strip().height(); })) << window_height();
}

INSTANTIATE_TEST_SUITE_P(Markers, BigMarker,
                         ::testing::Values(BigMarkerCase{"OneLineOf72Points", "Hg BIG", 72},
                                           BigMarkerCase{"ThreeLinesOf30Points", "Hg\nTWO\nLINES", 30},
                                           BigMarkerCase{"OneLineOf150Pixels", "Hg", -150}),
                         [](const auto& info) { return std::string(info.param.name); });

// The double-click's expansion across an item that enlarges the strip: the
// window is the strip's height, or 1.5 times it (rounded down) while the
// user has it expanded, before the item, while it shows and after it; and
// the next double-click toggles from there.
struct ExpandCase {
  const char* name;
  bool expanded_before;  // double-clicked before the item starts
  bool toggled_during;   // double-clicked while it shows
  int window_during;     // the strip 104 high
  int window_after;      // the strip back at 60
};

class ExpandAcrossAnItem : public Content, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandAcrossAnItem, TheWindowFollowsTheStripAndTheUsersChoice) {
  const ExpandCase& c = GetParam();
  TextTicker& t = make(R"(, "text_content": "T")");
  auto window_becomes = [&](int h) { return pump_until([&] { return window_height() == h; }); };
  if (c.expanded_before) {
    t.toggle_expand();
    ASSERT_TRUE(window_becomes(90)) << window_height();
  }
  set_queue({image(plain_picture(dir, "p.png", 64, 64, "red"), 64, 64)});
  tick();
  ASSERT_EQ(t.strip().height(), 104);
  if (c.toggled_during) t.toggle_expand();
  EXPECT_TRUE(window_becomes(c.window_during)) << window_height();
  EXPECT_EQ(cget(t.strip().canvas, "-height"), "104");

  tk->call({t.strip().canvas, "coords", ids()[0], -100000, 52});
  tick();  // the picture has left: the round ends
  ASSERT_FALSE(q().current_content_item());
  ASSERT_EQ(t.strip().height(), 60);
  EXPECT_TRUE(window_becomes(c.window_after)) << window_height();

  t.toggle_expand();
  EXPECT_TRUE(window_becomes(c.window_after == 60 ? 90 : 60)) << window_height();
}

INSTANTIATE_TEST_SUITE_P(Expansions, ExpandAcrossAnItem,
                         ::testing::Values(ExpandCase{"Never", false, false, 104, 60},
                                           ExpandCase{"BeforeTheItem", true, false, 156, 90},
                                           ExpandCase{"WhileItShows", false, true, 156, 90},
                                           ExpandCase{"BeforeAndBackWhileItShows", true, true, 104, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TravelCase {
  const char* direction;
  int dx, dy;
};

class Travel : public Content, public ::testing::WithParamInterface<TravelCase> {};

TEST_P(Travel, ItemsMoveWithTheText) {
  const TravelCase& c = GetParam();
  TextTicker& t = make(std::string(R"(, "text_direction": ")") + c.direction + "\"");
  set_queue({marker("M")});
  tick();
  const auto item0 = coords(ids()[1]);
  const auto text0 = coords(t.strip().text_id());
  for (int i = 0; i < 5; ++i) tick();
  const auto item1 = coords(ids()[1]);
  const auto text1 = coords(t.strip().text_id());
  EXPECT_EQ(item1[0] - item0[0], 5 * c.dx);
  EXPECT_EQ(item1[1] - item0[1], 5 * c.dy);
  EXPECT_EQ(text1[0] - text0[0], 5 * c.dx);
  EXPECT_EQ(text1[1] - text0[1], 5 * c.dy);
  // The marker's text stands where the main text stands.
  EXPECT_EQ(item1, text1);
}

INSTANTIATE_TEST_SUITE_P(Directions, Travel,
                         ::testing::Values(TravelCase{"left", -1, 0}, TravelCase{"right", 1, 0},
                                           TravelCase{"up", 0, -1}, TravelCase{"down", 0, 1}),
                         [](const auto& info) { return std::string(info.param.direction); });

TEST_F(Content, QueueFileReadAtStartReReadOnChangeNeverRewrittenByAFailedRead) {
  const std::string file = (dir / "content_queue.json").string();
  write("content_queue.json",
        R"([{"type": "marker", "text": "A"}, {"type": "bogus"}, {"type": "marker", "text": "B"}])");
  testing::internal::CaptureStdout();
  TextTicker& t = make();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error reading content queue: " + file + ": item at index 1: "), std::string::npos) << out;
  ASSERT_EQ(q().rich_content_queue().size(), 2u);
  EXPECT_EQ(q().rich_content_queue()[1].text, "B");

  // Not JSON: the queue stays, the file stays.
  const std::string broken = "[{\"type\": ";
  write("content_queue.json", broken);
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  testing::internal::CaptureStdout();
  q().check_queue_file();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(q().rich_content_queue().size(), 2u);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken);

  // Another program's change is picked up.
  write("content_queue.json", R"([{"type": "marker", "text": "C"}])");
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(10));
  q().check_queue_file();
  ASSERT_EQ(q().rich_content_queue().size(), 1u);
  EXPECT_EQ(q().rich_content_queue()[0].text, "C");

  // A change from the menu is written whole.
  q().add_item(q().make_marker("D", std::nullopt, "#00ff00"));
  q().move_item(1, -1);
  q().remove_item(1);
  content::QueueFileRead back = content::read_queue_file(file, {});
  ASSERT_EQ(back.items.size(), 1u);
  EXPECT_EQ(back.items[0].text, "D");
  EXPECT_EQ(back.items[0].font_family, t.settings().strip.font_family);
  q().clear_queue();
  EXPECT_TRUE(content::read_queue_file(file, {}).items.empty());
  tick();
  EXPECT_FALSE(q().current_content_item());
}

// Items that would fail at every round are refused when the file is read,
// said once like any bad item; the others show, round after round, with no
// error from the ticks.
TEST_F(Content, AMarkerInAColourTkDoesNotKnowIsRefusedOnceWhenRead) {
  const std::string file = (dir / "content_queue.json").string();
  write("content_queue.json", R"([{"type": "marker", "text": "BADCOLOR", "text_color": "nosuchcolor"},
    {"type": "marker", "text": "NAMED", "text_color": "red"},
    {"type": "text_with_icon", "text": "NOT DRAWN IN IT", "text_color": "nosuchcolor"},
    {"type": "marker", "text": "SHORT HEX", "text_color": "#0f0"},
    {"type": "marker", "text": "SECOND", "text_color": "#00ff00"}])");
  testing::internal::CaptureStdout();
  make(R"(, "text_content": "T")");
  std::vector<std::string> shown;
  for (int round = 0; round < 2; ++round) {
    send_text_away();
    tick();  // the first item, or the own text's pass ending into it
    if (!q().current_content_item()) {
      send_text_away();
      tick();
    }
    for (size_t i = 0; i < q().rich_content_queue().size(); ++i) {
      ASSERT_TRUE(q().current_content_item());
      shown.push_back(q().current_content_item()->text);
      send_text_away();
      tick();
    }
  }
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string prefix = "Error reading content queue: " + file + ": item at index ";
  const std::string refused = prefix + "0: text_color: unknown color name \"nosuchcolor\"\n";
  const size_t at = out.find(refused);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("nosuchcolor", at + refused.size()), std::string::npos) << "said more than once: " << out;
  EXPECT_EQ(out.find("Scroll tick error"), std::string::npos) << out;
  EXPECT_EQ(shown, (std::vector<std::string>{"NAMED", "NOT DRAWN IN IT", "SHORT HEX", "SECOND", "NAMED",
                                             "NOT DRAWN IN IT", "SHORT HEX", "SECOND"}));
}

ContentItem rtf_report(const std::string& path) {
  ContentItem i;
  i.type = ContentKind::Report;
  i.format = ReportFormat::Rtf;
  i.path = path;
  return i;
}

// Ten paragraphs of some 400 words, and one paragraph of 20 MB: each line
// one line of the strip, cut with "…" where the room ends, the lines a
// line height apart and none over another.
TEST_F(Content, ReportLinesFarWiderThanTheStripShowOneLineEachCut) {
  std::string words;
  for (int i = 0; i < 400; ++i) words += "word" + std::to_string(i % 10) + " ";
  std::string ten = "{\\rtf1\\ansi ";
  for (int p = 0; p < 12; ++p) ten += "P" + std::to_string(p) + " " + words + "\\par\r\n";
  std::string huge = "{\\rtf1 " + std::string(size_t{20} << 20, 'w') + "}";
  for (const std::string& rtf : {ten, huge}) {
    TextTicker& t = make();
    q().set_queue({rtf_report(write("long.rtf", rtf))});
    ASSERT_TRUE(tick_until_shown());
    const auto d = ids();
    ASSERT_EQ(d.size(), rtf == ten ? 10u : 1u);
    std::vector<int> previous;
    for (int id : d) {
      const std::string text = itemcget(id, "-text");
      EXPECT_TRUE(text.ends_with("\xe2\x80\xa6")) << text.substr(0, 40);
      EXPECT_EQ(itemcget(id, "-width"), "0");
      const std::vector<int> b = bbox(id);
      ASSERT_EQ(b.size(), 4u);
      EXPECT_LE(b[2] - b[0], W - 200 + 4) << "wider than the room: " << text.size() << " bytes";
      if (!previous.empty()) {
        EXPECT_LE(previous[3], b[1] + 2) << "over the line before";
      }
      EXPECT_GE(b[1], -2);
      EXPECT_LE(b[3], t.strip().height() + 2);
      previous = b;
    }
    if (rtf == ten) {
      EXPECT_EQ(itemcget(d[0], "-text").rfind("P0 word0 word1", 0), 0u);
    }
    restart();
  }
}

// Reports that cannot be shown: each says its line once, the first time it
// comes, not every round; the strip does not grow for it and the next item
// shows at once. A changed queue file says them again.
TEST_F(Content, ReportsThatFailAreSaidOnceAndSkipped) {
  const std::string missing = (dir / "missing.rtf").string();
  const std::string passwd = write("passwd.rtf", "root:x:0:0:root:/root:/bin/bash\n");
  std::filesystem::create_directory(dir / "folder.rtf");
  const std::string folder = (dir / "folder.rtf").string();
  const std::string queue = std::string("[") + R"({"type": "report", "format": "rtf", "path": ")" + missing +
                            R"("}, {"type": "report", "format": "rtf", "path": ")" + passwd +
                            R"("}, {"type": "report", "format": "rtf", "path": ")" + folder +
                            R"("}, {"type": "marker", "text": "NEXT", "font_size": 24}])";
  write("content_queue.json", queue);
  testing::internal::CaptureStdout();
  TextTicker& t = make();
  for (int round = 0; round < 3; ++round) {
    send_text_away();
    tick();  // the own text's pass ends (after the first round)
    if (!q().current_content_item()) {
      send_text_away();
      tick();
    }
    ASSERT_TRUE(q().current_content_item()) << round;
    EXPECT_EQ(q().current_content_item()->text, "NEXT");
    EXPECT_EQ(q().current_content_index(), 3);
    EXPECT_EQ(t.strip().height(), 64) << "grown for a report that failed";
    send_text_away();
    tick();  // the marker ends, and the round
  }
  pump(50);
  // The queue file changes: said again.
  write("content_queue.json", queue + " ");
  std::filesystem::last_write_time(dir / "content_queue.json",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  q().check_queue_file();
  send_text_away();
  tick();
  send_text_away();
  tick();
  pump(50);
  const std::string out = testing::internal::GetCapturedStdout();
  auto count = [&](const std::string& line) {
    size_t n = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Error parsing RTF: No such file or directory: '" + missing + "'\n"), 2u) << out;
  EXPECT_EQ(count("Error loading RTF file: not an RTF document: '" + passwd + "'\n"), 2u) << out;
  EXPECT_EQ(count("Error loading RTF file: Is a directory: '" + folder + "'\n"), 2u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6) << out;
  EXPECT_EQ(out.find("Stack trace"), std::string::npos);
  std::vector<std::string> boxes;
  for (const auto& m : questions.messages) boxes.push_back(m.title + ": " + m.text);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Failed to load RTF file: not an RTF document: '" + passwd + "'",
                                             "Error: Failed to load RTF file: Is a directory: '" + folder + "'",
                                             "Error: Failed to load RTF file: not an RTF document: '" + passwd + "'",
                                             "Error: Failed to load RTF file: Is a directory: '" + folder + "'"}));
}

TEST_F(Content, PicturesThatFailAreSaidOncePerCause) {
  testing::internal::CaptureStdout();
  make();
  set_queue({image((dir / "gone.png").string(), 100, 100), marker("M")});
  for (int i = 0; i < 6; ++i) {  // three rounds
    send_text_away();
    tick();
    settle();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(out.rfind("Error loading image: ", 0), 0u) << out;
}

// Whatever an item asks for, the strip grows to half the screen + 40 at
// most, and a font size is drawn within the settings' bounds.
struct TallCase {
  const char* name;
  std::function<ContentItem(Content&)> item;
};

class TallItem : public Content, public ::testing::WithParamInterface<TallCase> {};

TEST_P(TallItem, NeverGrowsTheStripPastHalfTheScreen) {
  TextTicker& t = make();
  testing::internal::CaptureStdout();
  q().set_queue({GetParam().item(*this)});
  ASSERT_TRUE(tick_until_shown());
  pump(100);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(t.strip().height(), kScreenHeight / 2 + 40);
  EXPECT_TRUE(pump_until([&] { return window_height() == kScreenHeight / 2 + 40; }));
  EXPECT_EQ(out.find("X error"), std::string::npos) << out;
  for (int id : ids()) {
    if (type_of(id) != "text") continue;
    EXPECT_LE(std::abs(tk->call({"lindex", itemcget(id, "-font"), 1}).as_int()), 400);
  }
}

INSTANTIATE_TEST_SUITE_P(Items, TallItem,
                         ::testing::Values(TallCase{"MarkerOfFontSize50000",
                                                    [](Content&) {
                                                      ContentItem m = marker("HUGE");
                                                      m.font_size = 50000;
                                                      return m;
                                                    }},
                                           TallCase{"MarkerOfFontSizeMinus50000",
                                                    [](Content&) {
                                                      ContentItem m = marker("HUGE");
                                                      m.font_size = -50000;
                                                      return m;
                                                    }},
                                           TallCase{"MarkerOf100000Lines",
                                                    [](Content&) {
                                                      std::string text = "L";
                                                      for (int i = 0; i < 100'000; ++i) text += "\nL";
                                                      return marker(text);
                                                    }},
                                           TallCase{"RtfOfAMillionLines",
                                                    [](Content& c) {
                                                      std::string rtf = "{\\rtf1 ";
                                                      for (int i = 0; i < 1'000'000; ++i) rtf += "a\\par ";
                                                      return rtf_report(c.write("lines.rtf", rtf + "}"));
                                                    }},
                                           TallCase{"ImageOfHugeSizes",
                                                    [](Content& c) {
                                                      // The sizes the file says, not the picture's own.
                                                      ContentItem i = image(
                                                          plain_picture(c.dir, "p.png", 20, 20, "red"), 20, 20, true);
                                                      i.height = i.max_height = 1 << 30;
                                                      return i;
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Show Queue dialog: the items listed in order, and its buttons acting on
// the selected one, each change written to the file and shown in the list.
TEST_F(Content, ShowQueueListsMovesAndRemoves) {
  // The buttons act on the file as it stands: the queue comes from it.
  write("content_queue.json", content::encode_queue({marker("A"), marker("B"), marker("C")}));
  TextTicker& t = make();
  content::QueueDialogs& dialogs = t.queue_dialogs();
  const std::string w = dialogs.show_queue();
  const std::string list = dialogs.list_path();
  auto listed = [&] {
    std::vector<std::string> out;
    for (const tk::Obj& e : tk->call({list, "get", 0, "end"}).elements()) out.push_back(e.str());
    return out;
  };
  auto press = [&](const std::string& button, int row) {
    tk->call({list, "selection", "clear", 0, "end"});
    tk->call({list, "selection", "set", row});
    tk->call({w + ".buttons." + button, "invoke"});
  };
  auto texts = [&] {
    std::string out;
    for (const ContentItem& i : content::read_queue_file(q().queue_file(), {}).items) out += i.text;
    return out;
  };
  EXPECT_EQ(listed(), (std::vector<std::string>{"1.  marker: A", "2.  marker: B", "3.  marker: C"}));

  struct Step {
    const char* button;
    int row;
    const char* order;
    int selected;  // the row selected afterwards; -1: none
  };
  const Step steps[] = {
      {"down", 0, "BAC", 1},    // moved, and still selected
      {"up", 0, "BAC", 0},      // the first cannot go up
      {"down", 2, "BAC", 2},    // nor the last down
      {"remove", 1, "BC", -1},  // gone, nothing selected
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.button) + " at row " + std::to_string(s.row));
    press(s.button, s.row);
    EXPECT_EQ(texts(), s.order);
    std::string shown;
    for (const std::string& row : listed()) shown += row.back();
    EXPECT_EQ(shown, s.order);
    std::vector<tk::Obj> sel = tk->call({list, "curselection"}).elements();
    if (s.selected < 0) {
      EXPECT_TRUE(sel.empty());
    } else {
      ASSERT_EQ(sel.size(), 1u);
      EXPECT_EQ(sel[0].as_int(), s.selected);
    }
  }

  // Nothing selected: the buttons do nothing.
  tk->call({list, "selection", "clear", 0, "end"});
  tk->call({w + ".buttons.remove", "invoke"});
  EXPECT_EQ(texts(), "BC");

  // Opened again, the same window shows the queue as it is now.
  q().add_item(q().make_marker("D", std::nullopt, "#00ff00"));
  EXPECT_EQ(dialogs.show_queue(), w);
  EXPECT_EQ(listed().size(), 3u);
  tk->call({w + ".buttons.close", "invoke"});
  EXPECT_FALSE(tk->call({"winfo", "exists", w}).as_int());
}

TEST_F(Content, EmptiedUnderAnItemEndsTheRound) {
  TextTicker& t = make();
  set_queue({image(plain_picture(dir, "p.png", 200, 200, "red"), 200, 200)});
  tick();
  ASSERT_EQ(ids().size(), 1u);
  set_queue({});
  tick();
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(t.strip().height(), 60);
  EXPECT_EQ(itemcget(t.strip().text_id(), "-state"), "normal");
}

}  // namespace
}  // namespace orv::test
