// Placing the logo: the picture at the strip's height over its clip
// rectangle, in every format, and what a failed placement leaves alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "logo/logo_rules.hpp"
#include "logo_fixture.hpp"

namespace orv::test {
namespace {

using Placement = LogoTest;

// The parameter is a file extension, so the same checks run once for each of the four formats
// listed in the INSTANTIATE line below.
class EachFormat : public LogoTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EachFormat, StandsAtTheLeftEndOnItsClipBox) {
  // With the animation off, the logo item itself is on show and can be inspected. The roll's
  // copies would otherwise stand in for it.
  TextTicker& t = make_ticker(R"({"bg_color": "#203040", "logo_animation_enabled": false})");
  Logo& l = t.logo();
  const std::string path = halves_picture(dir, "logo." + GetParam(), 200, 100);
  // The answer must be queued before load_logo() asks. With an empty queue the question counts as
  // cancelled.
  questions.files.push_back(path);
  l.load_logo();

  ASSERT_EQ(questions.asked_files.size(), 1u);
  ASSERT_EQ(questions.asked_files[0].size(), 2u);  // and "All files"
  EXPECT_EQ(questions.asked_files[0][0].label, "Image files");
  EXPECT_EQ(questions.asked_files[0][0].patterns,
            (std::vector<std::string>{"*.jpg", "*.jpeg", "*.bmp", "*.png", "*.ico"}));
  EXPECT_EQ(t.settings().logo.logo_path, path);

  // 200 x 100 in a strip 60 high: 120 x 60, left edge at 5, centred.
  ASSERT_TRUE(l.logo_id() && l.logo_clip_rect() && l.photo() && l.logo_original_image());
  EXPECT_EQ(l.photo()->width(), 120);
  EXPECT_EQ(l.photo()->height(), 60);
  EXPECT_EQ(tk->call({"image", "height", l.photo()->name()}).as_int(), 60);
  EXPECT_EQ(l.logo_original_image()->width, 120);
  EXPECT_EQ(l.logo_x(), 5);
  // The logo's area is wider than its picture by 40: 120 + 40 = 160. Counted from logo_x it ends
  // at 165, while the clip box below ends at 145.
  EXPECT_EQ(l.logo_width(), 160);
  // With anchor "w" the item's point is the middle of its left edge, so y is half the strip's
  // height, 60 / 2 = 30.
  EXPECT_EQ(coords(*l.logo_id()), (std::vector<double>{5, 30}));
  EXPECT_EQ(itemcget(*l.logo_id(), "-anchor"), "w");
  EXPECT_EQ(item_image(*l.logo_id()), l.photo()->name().str());
  // An empty -state is Tk's default for an item and means that it is drawn, not hidden.
  EXPECT_EQ(itemcget(*l.logo_id(), "-state"), "");
  // JPEG is lossy, so its colours may be off by up to 24. The other formats must give back the
  // exact colours.
  const int tolerance = GetParam() == "jpg" ? 24 : 0;
  // The seam between the red and blue halves falls at x = 60. Columns 20 and 100 are far enough
  // from it that blending from the scaling does not reach them.
  EXPECT_TRUE(near(photo_pixel(l.photo()->name(), 20, 30), 255, 0, 0, tolerance));
  EXPECT_TRUE(near(photo_pixel(l.photo()->name(), 100, 30), 0, 0, 255, tolerance));

  // The clip box: from (-15, 0) to (w + 25, H) in the background colour.
  EXPECT_EQ(coords(*l.logo_clip_rect()), (std::vector<double>{-15, 0, 145, 60}));
  EXPECT_EQ(itemcget(*l.logo_clip_rect(), "-fill"), "#203040");
  EXPECT_EQ(itemcget(*l.logo_clip_rect(), "-outline"), "#203040");
  EXPECT_EQ(itemcget(*l.logo_clip_rect(), "-width"), "0.0");

  // Shadow, text, clip box, logo: the logo on top.
  EXPECT_LT(stack_index(t.strip().text_shadow_id()), stack_index(t.strip().text_id()));
  // The box lies directly over the text, so text scrolling past the left end vanishes behind it
  // instead of showing around the logo.
  EXPECT_EQ(stack_index(*l.logo_clip_rect()), stack_index(t.strip().text_id()) + 1);
  EXPECT_EQ(stack_index(*l.logo_id()), static_cast<int>(canvas_items().size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, EachFormat, ::testing::Values("png", "jpg", "bmp", "ico"));

TEST_F(Placement, HeightIsTheStripsAndWidthIsTruncated) {
  struct Case {
    std::string settings;
    int w, h, H;
  };
  // At height 57 the 333 x 1000 picture comes to 18.98 pixels wide, the one case here that is not
  // whole and so tells truncating from rounding. 7 x 3 is enlarged, to 140 x 60, and 5000 x 5000
  // is reduced to a square of 60.
  for (const Case& c : std::vector<Case>{{R"(, "font_size": 31)", 333, 1000, 57},
                                         {R"(, "font_size": 40)", 200, 100, 68},
                                         {"", 7, 3, 60},
                                         {"", 5000, 5000, 60}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.H));
    const std::string path = plain_picture(dir, "p.png", c.w, c.h, "#00ff00");
    // Placed by the constructor, before the window has been shown.
    TextTicker& t = ticker_with_logo(path, c.settings);
    Logo& l = t.logo();
    ASSERT_TRUE(l.photo());
    EXPECT_EQ(l.photo()->height(), c.H);
    EXPECT_EQ(l.photo()->width(), logo::scaled_width(c.w, c.h, c.H));
    // Whole-number division: a strip 57 high has its middle at 28, not 28.5.
    const int middle_row = c.H / 2;
    EXPECT_EQ(coords(*l.logo_id()), (std::vector<double>{5, double(middle_row)}));
    EXPECT_EQ(coords(*l.logo_clip_rect()), (std::vector<double>{-15, 0, l.photo()->width() + 25.0, double(c.H)}));
    // Each round builds its own ticker with its own font size, so t and l must not be used past
    // this point.
    restart();
  }
}

TEST_F(Placement, ANewLogoReplacesTheOldOneInItsPlace) {
  TextTicker& t = ticker_with_logo(halves_picture(dir, "wide.png", 200, 100), R"(, "logo_animation_enabled": false)");
  Logo& l = t.logo();
  // The ids and the photo's name are copied now, because load_logo() replaces the objects they are
  // read from.
  const int old_id = *l.logo_id(), old_clip = *l.logo_clip_rect();
  const std::string old_photo = l.photo()->name().str();
  const int images = image_count();

  questions.files.push_back(plain_picture(dir, "square.png", 100, 100, "#00ff00"));
  l.load_logo();
  EXPECT_FALSE(item_exists(old_id));
  EXPECT_FALSE(item_exists(old_clip));
  EXPECT_FALSE(tk->call({"image", "names"}).str().find(old_photo) != std::string::npos);
  // Tk keeps a named image until it is deleted. An equal count shows that one image went for the
  // one that came, so repeated choices do not pile up images.
  EXPECT_EQ(image_count(), images);
  EXPECT_EQ(coords(*l.logo_id()), (std::vector<double>{5, 30}));
  // 100 x 100 scales to 60 x 60, so the box ends at 60 + 25 = 85 and the logo's width is 60 + 40 =
  // 100.
  EXPECT_EQ(coords(*l.logo_clip_rect()), (std::vector<double>{-15, 0, 85, 60}));
  EXPECT_EQ(l.logo_width(), 100);
  EXPECT_EQ(stack_index(*l.logo_clip_rect()), stack_index(t.strip().text_id()) + 1);
  EXPECT_EQ(stack_index(*l.logo_id()), static_cast<int>(canvas_items().size()) - 1);
  // Shadow, text, clip box and logo: nothing of the old logo is left on the canvas.
  EXPECT_EQ(canvas_items().size(), 4u);
}

TEST_F(Placement, CancellingTheFileDialogChangesNothing) {
  TextTicker& t = ticker_with_logo(halves_picture(dir, "a.png", 200, 100));
  const Snapshot before = snapshot();
  const std::optional<std::string> path = t.settings().logo.logo_path;
  t.logo().load_logo();  // no answer queued: cancel
  EXPECT_EQ(questions.asked_files.size(), 1u);
  EXPECT_EQ(t.settings().logo.logo_path, path);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Placement, VerticalTextCentresRightOfTheLogo) {
  TextTicker& t = make_ticker(R"({"text_direction": "up", "logo_animation_enabled": false})");
  const int W = screen_width();
  const double y = coords(t.strip().text_id())[1];
  EXPECT_EQ(coords(t.strip().text_id())[0], W / 2);

  // 200 x 120 scales to 100 x 60: the logo area ends at 145.
  questions.files.push_back(halves_picture(dir, "l.png", 200, 120));
  t.logo().load_logo();
  // Centred in what remains right of the logo, in whole pixels: with W = 1280 this is 145 + 1135 /
  // 2 = 712. The height y stays as it was before the logo came.
  const int cx = 145 + (W - 145) / 2;
  EXPECT_EQ(coords(t.strip().text_id()), (std::vector<double>{double(cx), y}));
  EXPECT_EQ(coords(t.strip().text_shadow_id()), (std::vector<double>{cx + 3.0, y + 3}));
}

TEST_F(Placement, HorizontalTextIsNotMoved) {
  // The positions are compared exactly, so the test relies on this scroll_speed to keep the text
  // from moving between the two readings.
  TextTicker& t = make_ticker(R"({"text_direction": "right", "scroll_speed": 1000000})");
  const auto text = coords(t.strip().text_id()), shadow = coords(t.strip().text_shadow_id());
  questions.files.push_back(halves_picture(dir, "l.png", 200, 120));
  t.logo().load_logo();
  EXPECT_EQ(coords(t.strip().text_id()), text);
  EXPECT_EQ(coords(t.strip().text_shadow_id()), shadow);
}

// One unusable picture: a name for the failure trace, and a function that prepares the file in the
// given directory and returns its path. For the "missing" case it only returns a path.
struct BadFile {
  std::string name;
  std::function<std::string(const TempDir&)> write;
};

TEST_F(Placement, ABadFileIsReportedAndTheOldLogoStaysAsItWas) {
  // A running roll too: its copies, its pending step and the hidden logo stay.
  TextTicker& t = ticker_with_logo(halves_picture(dir, "good.png", 200, 100), R"(, "logo_animation_interval": 600000)");
  Logo& l = t.logo();
  // Without a running roll the snapshot would not cover the roll's copies and pending step.
  ASSERT_TRUE(l.logo_scroll_active());
  const Snapshot before = snapshot();
  const long rss_before = resident_kib();

  // Noise hardly compresses, so the file is long and the damage done below lands in its pixel
  // data. Each call writes noisy.png anew, and the cases store their damaged bytes under other
  // names.
  auto noisy = [](const TempDir& d) {
    const std::string path = (d / "noisy.png").string();
    EXPECT_EQ(run({"convert", "-size", "300x200", "xc:", "+noise", "Random", path}).status, 0);
    return read_file(path);
  };
  // The last cases are not damaged files: one picture is far too large, one would be 60 / 5000 =
  // 0.012 pixels wide at the strip's height, and one does not exist.
  std::vector<BadFile> cases{
      {"zero bytes",
       [](const TempDir& d) {
         write_file(d / "empty.png", "");
         return (d / "empty.png").string();
       }},
      {"text named .png",
       [](const TempDir& d) {
         write_file(d / "notes.png", "hello\n");
         return (d / "notes.png").string();
       }},
      {"truncated",
       [&](const TempDir& d) {
         const std::string whole = noisy(d);
         // The header at the front stays whole and still promises 300 x 200 pixels, but the data
         // stops halfway.
         write_file(d / "cut.png", whole.substr(0, whole.size() / 2));
         return (d / "cut.png").string();
       }},
      {"corrupt",
       [&](const TempDir& d) {
         std::string bytes = noisy(d);
         // The first 100 bytes, which hold the PNG signature and header, and the closing bytes
         // stay intact. XOR with a non-zero value changes every byte it touches.
         for (size_t i = 100; i + 20 < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
         write_file(d / "bad.png", bytes);
         return (d / "bad.png").string();
       }},
      {"damaged chunk name",  // libpng's reason comes as a warning only
       [&](const TempDir& d) {
         std::string bytes = noisy(d);
         // The first IDAT becomes HDAT. A capital first letter marks a PNG chunk as critical, so a
         // decoder may not skip the unknown name.
         bytes[bytes.find("IDAT")] = 'H';
         write_file(d / "chunk.png", bytes);
         return (d / "chunk.png").string();
       }},
      {"20000 x 20000", [](const TempDir& d) { return black_png(d, "huge.png", 20000, 20000); }},
      {"1 x 5000", [](const TempDir& d) { return plain_picture(d, "thin.png", 1, 5000, "red"); }},
      {"missing", [](const TempDir& d) { return (d / "gone.png").string(); }},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.write(dir);
    questions.files.push_back(path);
    testing::internal::CaptureStdout();
    l.load_logo();
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 matches only at the start, so this asks whether the output begins with
    // the prefix.
    EXPECT_EQ(out.rfind("Error loading logo image: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.find("unknown libvips failure"), std::string::npos) << out;  // the reason is told
    // The path is stored all the same, to be saved at exit.
    EXPECT_EQ(t.settings().logo.logo_path, path);
    // All cases are compared with the one snapshot taken before the loop, so a change left by an
    // earlier case would show too. The stored path is not part of the snapshot, since it has just
    // changed.
    EXPECT_EQ(snapshot(), before);
  }
  // Counted in KiB, so the limit is 64 MiB over all cases together. The 20000 x 20000 picture
  // alone has 400 million pixels, and keeping it decoded would far exceed that.
  EXPECT_LT(resident_kib() - rss_before, 64 * 1024);
}

TEST_F(Placement, ASavedLogoThatIsGoneLeavesAScrollingStripWithoutLogo) {
  // Capturing starts before the ticker is made, because the saved logo is loaded, and its failure
  // reported, as part of starting up.
  testing::internal::CaptureStdout();
  TextTicker& t = ticker_with_logo((dir / "gone.png").string());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Error loading logo image: cannot open '" + (dir / "gone.png").string() + "': No such file or directory\n");
  Logo& l = t.logo();
  EXPECT_FALSE(l.logo_id());
  EXPECT_FALSE(l.logo_clip_rect());
  EXPECT_FALSE(l.logo_original_image());
  EXPECT_EQ(l.logo_x(), 0);
  EXPECT_EQ(l.logo_width(), 0);
  const double x = coords(t.strip().text_id())[0];
  pump(200);  // the loaded effects are applied too: nothing starts
  EXPECT_LT(coords(t.strip().text_id())[0], x);
  // Only the text and its shadow: a failed load leaves no clip box behind.
  EXPECT_EQ(canvas_items().size(), 2u);
  EXPECT_FALSE(l.logo_scroll_active());
  EXPECT_FALSE(l.spin_start_pending());
}

// The saved logo at start: the ticker is built and shown without it; the
// logo comes when its file is decoded, on top of everything.
TEST_F(Placement, ASavedLogoIsPlacedOnceDecodedAfterTheStripIsBuilt) {
  const std::string path = plain_picture(dir, "logo.png", 200, 100, "lime");
  TextTicker& t = make_ticker(R"({"logo_animation_enabled": false, "logo_path": )" + settings::quote(path) + "}",
                              /*wait_for_logo=*/false);
  Logo& l = t.logo();
  // No events are pumped between building the ticker and these two checks, so they see the state
  // before the decoded logo is placed.
  EXPECT_TRUE(l.logo_decoding());
  EXPECT_FALSE(l.logo_id()) << "not waited for";
  ASSERT_TRUE(pump_until([&] { return l.logo_id().has_value(); }, 20000));
  EXPECT_FALSE(l.logo_decoding());
  EXPECT_EQ(l.photo()->width(), 120);
  EXPECT_EQ(l.photo()->height(), 60);
  EXPECT_EQ(l.logo_width(), 160);
  // Tk lists canvas items from the lowest to the topmost, so the last one is on top.
  const std::vector<tk::Obj> stack = tk->call({t.strip().canvas, "find", "all"}).elements();
  ASSERT_FALSE(stack.empty());
  EXPECT_EQ(stack.back().as_int(), *l.logo_id()) << "on top";
}

// A logo chosen while the saved one is still decoding stands: the older
// decode, arriving later, changes nothing.
TEST_F(Placement, ALogoChosenWhileTheSavedOneDecodesStands) {
  // The two pictures scale to different widths, 120 for the saved one and 60 for the chosen one,
  // so the photo's width tells which of them stands.
  const std::string saved = plain_picture(dir, "saved.png", 200, 100, "lime");
  const std::string chosen = plain_picture(dir, "chosen.png", 60, 60, "red");
  TextTicker& t = make_ticker(R"({"logo_animation_enabled": false, "logo_path": )" + settings::quote(saved) + "}",
                              /*wait_for_logo=*/false);
  Logo& l = t.logo();
  questions.files.push_back(chosen);
  l.load_logo();
  ASSERT_TRUE(l.logo_id());
  // The checks below mean something only once the older decode is over, as until then it could
  // still replace the chosen logo.
  ASSERT_TRUE(pump_until([&] { return !l.logo_decoding(); }, 20000));
  EXPECT_EQ(l.photo()->width(), 60);
  EXPECT_EQ(t.settings().logo.logo_path, chosen);
}

}  // namespace
}  // namespace orv::test
