// Placing a logo: every format at the strip's height, the width rule, pixel
// layouts turned into RGBA, and files that must fail with a clear message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "images/engine.hpp"
#include "picture_files.hpp"
#include "util/error.hpp"

namespace orv::images {
namespace {

using namespace testing_files;
using ::testing::HasSubstr;

// Writes picture files into a temporary directory, loads them through the engine at a given strip
// height, and compares the size and a few pixels, or the error's text, with what the case expects.
// Most table rows carry a function that writes the file, so that the fixture of the running test
// supplies the directory. The closing tests let loads fail one after another and on two threads,
// because the text of one failure must not turn up in the message of another.
Engine& engine_under_test() { return *orvanta_images_engine(); }

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kClear{0, 0, 0, 0};

// 200 x 100: red on the left, on the right blue (opaque) or nothing (transparent).
Rgba halves(bool transparent_right) {
  // Scaled to height 60 the picture is 120 wide and the colours meet at x = 60. The tests sample
  // at x = 20, 30 and 100, well away from that seam, where resampling cannot mix the two halves.
  return painted(200, 100, [=](int x, int) { return x < 100 ? kRed : transparent_right ? kClear : kBlue; });
}

// Writes fixture files into a fresh directory; the table-driven cases below
// get it as their argument.
class LogoFiles : public ::testing::Test {
 public:
  // These helpers are public because the table rows call them from lambdas, which are not members
  // of the fixture.
  const TempDir& dir() const { return dir_; }
  std::string file(const std::string& name, const std::string& bytes) {
    write_file(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  std::string saved(const std::string& name, const vips::VImage& img, const char* options = "") {
    std::string path = (dir_ / name).string();
    // libvips takes save options as a suffix of the file name: "a.jpg[Q=95]" writes a.jpg at
    // quality 95. The returned path leaves the suffix out, as it is not part of the name on disk.
    img.write_to_file((path + options).c_str());
    return path;
  }
  // ImageMagick's convert, writing `format_prefix` + the path ("PNG8:" forces a palette).
  std::string converted(const std::string& name, const std::string& convert_args,
                        const std::string& format_prefix = "") {
    std::string path = (dir_ / name).string();
    // The prefix goes inside the quotes, directly before the path, because convert reads
    // "PNG8:/dir/p.png" as one argument. A single quote in the name would end the quoting early,
    // so names must not contain one.
    run("convert " + convert_args + " '" + format_prefix + path + "'");
    return path;
  }

 private:
  // GoogleTest builds a new fixture object for each test, so each has its own directory and rows
  // can reuse names such as "a.png" without meeting each other's files.
  TempDir dir_;
};

// ---- the four formats -------------------------------------------------------

struct FormatCase {
  std::string name;
  // Writes the picture as a file of this format, returns its path.
  std::function<std::string(LogoFiles&, const Rgba&)> write;
  // Decides both the input and the checks: true paints the right half transparent and expects
  // alpha 0 there, false paints it blue and expects opaque pixels throughout.
  bool keeps_alpha;
  // Largest difference allowed in any one channel, alpha included; 0 asks for an exact match.
  int tolerance;  // lossy formats
};

class EachFormat : public LogoFiles, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EachFormat, ScalesToTheHeightWithTheWidthFollowing) {
  const std::string path = GetParam().write(*this, halves(GetParam().keeps_alpha));
  const Rgba logo = engine_under_test().load_logo(path, 60);
  // 200 * 60 / 100 = 120. These are ASSERTs because the pixel reads below index into the buffer
  // and would run outside it if the size were wrong.
  ASSERT_EQ(logo.width, 120);
  ASSERT_EQ(logo.height, 60);
  ASSERT_EQ(logo.pixels.size(), 120u * 60 * 4);
  // Colours arrive in RGB order (BMP and ICO store BGR) and the right way up.
  EXPECT_LE(distance(pixel(logo, 20, 5), kRed), GetParam().tolerance) << pixel(logo, 20, 5);
  EXPECT_LE(distance(pixel(logo, 30, 55), kRed), GetParam().tolerance) << pixel(logo, 30, 55);
  const Pixel right = pixel(logo, 100, 30);
  if (GetParam().keeps_alpha) {
    // Only alpha is compared: the colour stored under a fully transparent pixel is invisible, so
    // the test leaves it open.
    EXPECT_EQ(right.a, 0) << right;
  } else {
    EXPECT_LE(distance(right, kBlue), GetParam().tolerance) << right;
  }
  // No alpha in the file: every pixel opaque.
  if (!GetParam().keeps_alpha) {
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4; i / 4 turns
    // the byte index back into a pixel number for the message.
    for (size_t i = 3; i < logo.pixels.size(); i += 4) ASSERT_EQ(logo.pixels[i], 255) << "pixel " << i / 4;
  }
}

// The row's name becomes the suffix of the test's name, so it must be unique and hold only
// letters, digits and underscores. In the ICO rows the flag beside the picture chooses between a
// 32-bit bitmap (false) and an embedded PNG (true).
INSTANTIATE_TEST_SUITE_P(
    Formats, EachFormat,
    ::testing::ValuesIn(std::vector<FormatCase>{
        {"png_with_alpha", [](LogoFiles& f, const Rgba& img) { return f.saved("a.png", to_vips(img)); }, true, 0},
        {"png_opaque", [](LogoFiles& f, const Rgba& img) { return f.saved("o.png", to_vips_rgb(img)); }, false, 0},
        {"jpeg", [](LogoFiles& f, const Rgba& img) { return f.saved("a.jpg", to_vips_rgb(img), "[Q=95]"); }, false, 12},
        {"bmp", [](LogoFiles& f, const Rgba& img) { return f.file("a.bmp", bmp_bytes(img)); }, false, 0},
        {"ico_bitmap_with_alpha",
         [](LogoFiles& f, const Rgba& img) {
           return f.file("a.ico", ico_bytes({{img, false}}));
         },
         true, 0},
        {"ico_png_with_alpha",
         [](LogoFiles& f, const Rgba& img) {
           return f.file("p.ico", ico_bytes({{img, true}}));
         },
         true, 0},
    }),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(LogoFiles, TheFileNameDoesNotDecideTheFormat) {
  const std::string path = file("actually-a-bmp.png", bmp_bytes(halves(false)));
  const Rgba logo = engine_under_test().load_logo(path, 60);
  // At x = 100 the sample lies in the blue half. The match can be exact because BMP is lossless
  // and the surroundings are one flat colour.
  EXPECT_EQ(pixel(logo, 100, 30), kBlue);
}

// ---- the width rule ---------------------------------------------------------------

struct SizeCase {
  // The stored size of the picture, and the strip height it is loaded at.
  int width, height, strip;
  int expected_width;
};

class ScaledSize : public LogoFiles, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ScaledSize, HeightIsExactAndWidthIsTruncated) {
  const SizeCase& c = GetParam();
  // The remainders keep each channel within 0 to 255, since painted() narrows the values to bytes.
  const std::string path = saved("s.png", to_vips(painted(c.width, c.height, [](int x, int y) {
                                   return Pixel{(x * 37) % 256, (y * 11) % 256, 99, 255};
                                 })));
  const Rgba logo = engine_under_test().load_logo(path, c.strip);
  EXPECT_EQ(logo.height, c.strip);
  EXPECT_EQ(logo.width, c.expected_width);
  // Four bytes per pixel and no padding between rows.
  EXPECT_EQ(logo.pixels.size(), static_cast<size_t>(logo.width) * logo.height * 4);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledSize,
                         ::testing::ValuesIn(std::vector<SizeCase>{
                             {200, 100, 60, 120},  // the documented example
                             {100, 300, 60, 20},
                             {7, 3, 60, 140},      // 60 * 7 / 3 = 140 exactly
                             {3, 7, 10, 4},        // 4.29 truncated
                             {1000, 999, 60, 60},  // 60.06
                             {999, 1000, 60, 59},  // 59.94: truncated, not rounded
                             {16, 16, 60, 60},     // enlarged
                             {1, 60, 60, 1},
                             {301, 7, 61, 2623},  // 2623.0
                             {1, 59, 60, 1},      // 1.02
                             {640, 480, 37, 49},  // odd heights too
                         }));

// ---- pixel layouts -----------------------------------------------------------------

struct LayoutCase {
  std::string name;
  std::function<std::string(LogoFiles&)> write;
  Pixel expected;
  int tolerance;
};

class PixelLayout : public LogoFiles, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PixelLayout, BecomesEightBitRgba) {
  const Rgba logo = engine_under_test().load_logo(GetParam().write(*this), 60);
  ASSERT_EQ(logo.height, 60);
  // The 40 x 20 fixtures arrive as 120 x 60, so this is the pixel at (60, 30). One sample is
  // enough because the fixtures are a single flat colour.
  const Pixel p = pixel(logo, logo.width / 2, 30);
  EXPECT_LE(distance(p, GetParam().expected), GetParam().tolerance) << p;
}

// 40 x 20, every pixel `values` (one per band).
vips::VImage flat(VipsBandFormat format, std::vector<double> values) {
  // libvips has to be running before the first image is made, and the table's lambdas may get here
  // before the engine has loaded anything.
  use_vips();
  // new_from_image() takes size and sample format from the image it is called on and the number of
  // bands from the vector. The cast therefore comes first; without it 16-bit values would not fit
  // the 8-bit samples of black().
  return vips::VImage::black(40, 20).cast(format).new_from_image(std::move(values));
}

// Grey values are expected in all three colour channels, and a layout without alpha is expected to
// come out opaque. The 16-bit rows scale by 257, as 65535 / 257 = 255.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PixelLayout,
    ::testing::ValuesIn(std::vector<LayoutCase>{
        {"grey",
         [](LogoFiles& f) { return f.saved("g.png", flat(VIPS_FORMAT_UCHAR, {100})); },
         {100, 100, 100, 255},
         0},
        {"grey_alpha",
         [](LogoFiles& f) {
           return f.saved("ga.png", flat(VIPS_FORMAT_UCHAR, {100, 128}));
         },
         {100, 100, 100, 128},
         0},
        {"grey_16bit",
         [](LogoFiles& f) {
           // 32896 = 128 * 257, so the 8-bit result is 128. The interpretation marks the samples
           // as 16-bit grey, which tells libvips that white is 65535 and not 255.
           return f.saved("g16.png",
                          flat(VIPS_FORMAT_USHORT, {32896})
                              .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16)));
         },
         {128, 128, 128, 255},
         1},
        {"rgb_16bit",
         [](LogoFiles& f) {
           return f.saved("c16.png",
                          flat(VIPS_FORMAT_USHORT, {65535, 32896, 0})
                              .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16)));
         },
         {255, 128, 0, 255},
         1},
        {"rgba_16bit",
         [](LogoFiles& f) {
           // The fourth band is alpha and has to be scaled like the colours: 32896 becomes 128,
           // not 255.
           return f.saved("a16.png",
                          flat(VIPS_FORMAT_USHORT, {0, 65535, 0, 32896})
                              .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16)));
         },
         {0, 255, 0, 128},
         1},
        {"palette",
         [](LogoFiles& f) { return f.converted("p.png", "-size 40x20 xc:'#ff8000'", "PNG8:"); },
         {255, 128, 0, 255},
         1},
        {"one_bit",
         [](LogoFiles& f) { return f.saved("b.png", flat(VIPS_FORMAT_UCHAR, {255}), "[bitdepth=1]"); },
         {255, 255, 255, 255},
         0},
        {"grey_jpeg",
         [](LogoFiles& f) { return f.saved("g.jpg", flat(VIPS_FORMAT_UCHAR, {100})); },
         {100, 100, 100, 255},
         2},
        {"cmyk_jpeg",
         // Ink percentages through a CMYK profile, not the naive 255 - c formula: close, not equal.
         [](LogoFiles& f) { return f.converted("k.jpg", "-size 40x20 xc:'#ff8000' -colorspace CMYK"); },
         {255, 128, 0, 255},
         40},
        {"bmp_8bit_palette",
         [](LogoFiles& f) { return f.converted("p.bmp", "-size 40x20 xc:'#ff8000' -type Palette", "BMP3:"); },
         {255, 128, 0, 255},
         1},
    }),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// ---- icons --------------------------------------------------------------------------

Rgba square(int side, Pixel colour) {
  return painted(side, side, [=](int, int) { return colour; });
}

// The largest bitmap stands in the middle of the directory, so picking the first or the last entry
// would give red or blue instead of green. The second icon mixes the two kinds of entry, and there
// the 64-pixel PNG has to win over the 48-pixel bitmap.
TEST_F(LogoFiles, IconUsesItsLargestImage) {
  const Pixel green{0, 200, 0, 255}, yellow{255, 255, 0, 255};
  const std::string bitmaps =
      file("b.ico", ico_bytes({{square(16, kRed), false}, {square(48, green), false}, {square(32, kBlue), false}}));
  EXPECT_EQ(pixel(engine_under_test().load_logo(bitmaps, 60), 30, 30), green);

  const std::string mixed = file("m.ico", ico_bytes({{square(48, green), false}, {square(64, yellow), true}}));
  EXPECT_EQ(pixel(engine_under_test().load_logo(mixed, 60), 30, 30), yellow);
}

// ---- failures ------------------------------------------------------------------------

struct BadCase {
  std::string name;
  // Need not create a file: the "missing" and "directory" rows only return a path.
  std::function<std::string(LogoFiles&)> write;  // returns the path to open
  std::string message;                           // part of the error's text
};

class BadFile : public LogoFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadFile, FailsWithAMessage) {
  const std::string path = GetParam().write(*this);
  try {
    engine_under_test().load_logo(path, 60);
    // Reached only when the load succeeds. FAIL() returns from the test and does not throw, so the
    // handler below does not catch it.
    FAIL() << "loaded " << path;
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    // Every failure says what went wrong.
    EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("unknown libvips failure")));
  }
}

// Busy enough that half the file is well inside the compressed pixels.
Rgba noisy_picture() {
  // The remainders keep the channels within a byte; x ^ y needs one too, since it reaches 511 for
  // x up to 299.
  return painted(300, 200, [](int x, int y) { return Pixel{(x * 7919 + y * 31) % 256, (x ^ y) % 256, y % 256, 255}; });
}

std::string noisy_png(LogoFiles& f) { return f.saved("noisy.png", to_vips(noisy_picture())); }

// The rows go from files that cannot be opened, through unrecognised and damaged content, to sizes
// that are refused. The two width rows follow from the width rule: 1 * 60 / 5000 is below 1 and
// gives 0, while 100000 * 60 / 1 gives 6000000.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFile,
    ::testing::ValuesIn(std::vector<BadCase>{
        {"missing", [](LogoFiles& f) { return (f.dir() / "nothing.png").string(); }, "No such file or directory"},
        {"directory", [](LogoFiles& f) { return f.dir().path().string(); }, "is not a regular file"},
        {"fifo_without_writer",  // opening it for reading must not wait for a writer
         [](LogoFiles& f) {
           std::string path = (f.dir() / "pipe.png").string();
           // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
           // lambda has to return a path.
           EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
           return path;
         },
         "is not a regular file"},
        {"zero_bytes", [](LogoFiles& f) { return f.file("empty.png", ""); }, "is not a PNG, JPEG, BMP or ICO image"},
        {"text_named_png", [](LogoFiles& f) { return f.file("notes.png", "just some text\n"); },
         "is not a PNG, JPEG, BMP or ICO image"},
        {"svg", [](LogoFiles& f) { return f.file("a.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"); },
         "is not a PNG, JPEG, BMP or ICO image"},
        {"truncated_png",
         [](LogoFiles& f) {
           const std::string whole = read_file(noisy_png(f));
           return f.file("cut.png", whole.substr(0, whole.size() / 2));
         },
         "cannot read image file"},
        {"corrupt_png",
         [](LogoFiles& f) {
           std::string bytes = read_file(noisy_png(f));
           // Starting at 100 spares the signature and the header chunk, which together take the
           // first 33 bytes, and stopping 20 bytes early spares the 12-byte end chunk. The file is
           // still recognised as a PNG and fails on its data. XOR with a non-zero value changes
           // each byte it touches.
           for (size_t i = 100; i < bytes.size() - 20; i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
           return f.file("bad.png", bytes);
         },
         "cannot read image file"},
        {"png_with_a_damaged_chunk_name",  // libpng says why in a warning only; the error buffer stays empty
         [](LogoFiles& f) {
           std::string bytes = read_file(noisy_png(f));
           // A chunk's checksum covers its name as well as its data, so changing one letter is
           // enough to make it fail. The capital H keeps the chunk critical, which means a decoder
           // may not simply skip it.
           bytes[bytes.find("IDAT")] = 'H';
           return f.file("chunk.png", bytes);
         },
         "chunk.png': HDAT: CRC error"},
        {"png_signature_only", [](LogoFiles& f) { return f.file("sig.png", "\x89PNG\r\n\x1a\n"); },
         "is not a valid PNG file"},
        {"truncated_jpeg",
         [](LogoFiles& f) {
           const std::string whole = read_file(f.saved("n.jpg", to_vips_rgb(noisy_picture())));
           return f.file("cut.jpg", whole.substr(0, whole.size() / 2));
         },
         "cannot read image file"},
        {"jpeg_without_frame", [](LogoFiles& f) { return f.file("x.jpg", std::string("\xFF\xD8\xFF\xD9", 4)); },
         "is not a valid JPEG file"},
        {"truncated_bmp",
         [](LogoFiles& f) {
           const std::string whole = bmp_bytes(halves(false));
           // The pixels take 200 * 100 * 3 = 60000 bytes, so a third of the file holds the whole
           // header but only about a third of the rows.
           return f.file("cut.bmp", whole.substr(0, whole.size() / 3));
         },
         "cannot read image file"},
        {"broken_icon_directory", [](LogoFiles& f) { return f.file("x.ico", std::string("\0\0\1\0\5\0", 6)); },
         "is not a valid ICO file"},
        {"too_narrow",
         [](LogoFiles& f) { return f.saved("thin.png", to_vips(painted(1, 5000, [](int, int) { return kRed; }))); },
         "would be 0 pixels wide"},
        {"too_wide",
         [](LogoFiles& f) { return f.saved("wide.png", to_vips(painted(100000, 1, [](int, int) { return kRed; }))); },
         "would be 6000000 pixels wide"},
        {"huge_png",
         [](LogoFiles& f) {
           use_vips();
           // 400 million black pixels, at one bit each and compressed, make a small file, so the
           // refusal has to come from the size in the header and not from the file's length.
           return f.saved("huge.png", vips::VImage::black(20000, 20000), "[bitdepth=1,compression=1]");
         },
         "is too large to open (20000 x 20000 pixels)"},
        {"bmp_header_claims_gigapixels", [](LogoFiles& f) { return f.file("huge.bmp", bmp_header_only(30000, 30000)); },
         "is too large to open (30000 x 30000 pixels)"},
        {"bmp_header_claims_nothing", [](LogoFiles& f) { return f.file("none.bmp", bmp_header_only(0, 10)); },
         "is not a valid BMP file"},
        {"icon_entry_claims_gigapixels",
         [](LogoFiles& f) {
           // A small honest entry beside one whose bitmap header claims 20000 x 20000.
           const std::string small = ico_bytes({{square(16, kRed), false}});
           // An icon file starts with a 6-byte header and a 16-byte directory entry, so substr(22)
           // leaves just the image data of the small icon. A side of 256 is written as 0 in the
           // directory, which makes the second entry the larger one; behind its header come 64
           // zero bytes in place of the pixels.
           return f.file(
               "huge.ico",
               ico_bytes_raw({small.substr(22), dib_header(20000, 20000, 32) + std::string(64, '\0')}, {16, 0}));
         },
         "is too large to open (20000 x 20000 pixels)"},
    }),
    [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST_F(LogoFiles, RefusesAHeightItCannotScaleTo) {
  const std::string path = saved("ok.png", to_vips(halves(false)));
  // The file itself is good, so only the height can cause the error. At 20000 the 200 x 100
  // picture would become 40000 pixels wide.
  for (int height : {0, -60, 20000}) {
    EXPECT_THROW(engine_under_test().load_logo(path, height), Error) << height;
  }
}

TEST_F(LogoFiles, AFailureLeavesNothingBehindForTheNextLoad) {
  const std::string bad = file("cut.bmp", bmp_bytes(halves(false)).substr(0, 3000));
  const std::string good = saved("ok.png", to_vips(halves(false)));
  EXPECT_THROW(engine_under_test().load_logo(bad, 60), Error);
  EXPECT_EQ(engine_under_test().load_logo(good, 60).width, 120);
  // A second failure reports itself only, not the first one's libvips text as well.
  try {
    // 100 bytes hold the PNG signature and header but not the whole file, so the load gets past
    // recognising the format before it fails.
    engine_under_test().load_logo(file("cut.png", read_file(good).substr(0, 100)), 60);
    FAIL();
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("cut.png"));
    // That word could only be left over from the BMP failure above; a PNG failure has no reason to
    // mention it.
    EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("magick")));
  }
}

// The logo's work and the queue's decodes may fail at the same time on two
// threads: libvips' error buffer is the process's, so each failure must still
// report its own reason, whole, and nothing of the other's.
TEST_F(LogoFiles, FailuresOnTwoThreadsEachReportTheirOwn) {
  std::string png = read_file(noisy_png(*this));
  png[png.find("IDAT")] = 'H';
  const std::string chunk = file("chunk.png", png);
  const std::string jpeg = read_file(saved("n.jpg", to_vips_rgb(noisy_picture())));
  const std::string cut = file("cut.jpg", jpeg.substr(0, jpeg.size() / 2));
  auto failures = [](const std::function<void()>& load) {
    std::vector<std::string> out;
    // One pair of failures would rarely overlap; forty on each side make it likely that the two
    // threads fail at the same moment.
    for (int i = 0; i < 40; ++i) {
      try {
        load();
        // A load that succeeds leaves an entry too. It lacks the expected text, so the checks
        // after the join report it.
        out.push_back("loaded");
      } catch (const Error& e) {
        out.push_back(e.what());
      }
    }
    return out;
  };
  std::vector<std::string> logo, picture;
  // The thread works on the test's own locals by reference, which is sound because join() comes
  // before they go out of scope. Each thread fills its own vector.
  std::thread other([&] { picture = failures([&] { engine_under_test().load_picture(cut, {200, 200, false}); }); });
  logo = failures([&] { engine_under_test().load_logo(chunk, 60); });
  // The vector "picture" may be read only from here on; the checks then run on the main thread
  // alone.
  other.join();
  for (const std::string& e : logo) {
    EXPECT_THAT(e, HasSubstr("chunk.png': HDAT: CRC error"));
    EXPECT_THAT(e, ::testing::Not(HasSubstr("JPEG")));
  }
  for (const std::string& e : picture) {
    EXPECT_THAT(e, HasSubstr("cannot read image file '" + cut + "': "));
    EXPECT_THAT(e, ::testing::Not(HasSubstr("unknown libvips failure")));
    EXPECT_THAT(e, ::testing::Not(HasSubstr("HDAT")));
  }
}

}  // namespace
}  // namespace orv::images
