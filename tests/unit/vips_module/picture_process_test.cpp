// Content pictures decoded in the helper process: what comes back for good
// and bad files, and the budgets that end a decode nothing can interrupt.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "images/picture_process.hpp"
#include "picture_files.hpp"

namespace orv::images {
namespace {

using namespace testing_files;
using Kind = DecodeOutcome::Kind;
using Clock = std::chrono::steady_clock;

// Hands one file to decode_picture_apart() in each test, with a size to fit, a budget and a stop
// flag, and checks the outcome: the picture and its stored size, or the error's text. This flag is
// the one for tests that do not stop the decode, so it stays false. The slow tests share one PDF
// that is costly to render, and measure that the call returns long before the rendering could end.
const std::atomic<bool> kGoOn{false};

std::string write_png(const TempDir& dir, const std::string& name, int w, int h, Pixel colour) {
  use_vips();
  std::string path = (dir / name).string();
  to_vips(painted(w, h, [&](int, int) { return colour; })).pngsave(path.c_str());
  return path;
}

// A one-page PDF whose content stream inflates to `inflated` bytes of
// graphics-state pushes and pops: poppler interprets every one of them, in
// one call that nothing interrupts.
std::string write_slow_pdf(const TempDir& dir, uint64_t inflated) {
  // Each "q Q\n" is 4 bytes, so the block comes to exactly 1 MiB and ends on a complete pair.
  // Feeding it again and again keeps the pushes and pops balanced.
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += "q Q\n";
  z_stream z{};
  deflateInit(&z, 9);
  std::string stream;
  std::vector<unsigned char> out(1 << 16);
  // Expects "inflated" to be above 0, as the stream is finished only inside the loop. For 256 MiB
  // it runs 256 times, and the last round passes Z_FINISH so that deflate writes out the end of
  // the stream.
  for (uint64_t fed = 0; fed < inflated;) {
    const bool last = fed + chunk.size() >= inflated;
    z.next_in = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_in = static_cast<uInt>(last ? inflated - fed : chunk.size());
    fed += z.avail_in;
    // A completely filled output buffer means deflate may still hold data, so it is called again;
    // space left over means this round's input has been used up.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      stream.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string path = (dir / "slow.pdf").string();
  // The file is put together after compression because /Length has to state the compressed size.
  // It has no cross-reference table; poppler finds the objects by scanning for them.
  write_file(path,
             "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
             "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
             "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >> endobj\n"
             "4 0 obj << /Length " +
                 std::to_string(stream.size()) + " /Filter /FlateDecode >> stream\n" + stream +
                 "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
  return path;
}

struct FileCase {
  const char* name;
  std::function<std::string(const TempDir&)> write;
  // Width, height and whether the result must have exactly that size. With false the picture keeps
  // its proportions inside the box.
  PictureFit fit;
  Kind kind;
  std::function<void(const DecodeOutcome&, const std::string& path)> check;
};

class Decodes : public ::testing::TestWithParam<FileCase> {};

// The error texts are compared whole, which is why the checks also receive the path that the
// messages quote.
const FileCase kFiles[] = {
    {"ShrunkToFitWithItsStoredSize",
     [](const TempDir& d) {
       return write_png(d, "wide.png", 400, 100, {255, 0, 0});
     },
     {200, 200, false},
     Kind::Decoded,
     [](const DecodeOutcome& o, const std::string&) {
       // The box allows a factor of 200 / 400 = 0.5 across and 200 / 100 = 2 down; the smaller one
       // applies to both sides and gives 200 x 50.
       EXPECT_EQ(o.picture.width, 200);
       EXPECT_EQ(o.picture.height, 50);
       EXPECT_EQ(o.picture.pixels.size(), 200u * 50 * 4);
       EXPECT_EQ(o.source.width, 400);
       EXPECT_EQ(o.source.height, 100);
       EXPECT_EQ(pixel(o.picture, 100, 25), (Pixel{255, 0, 0, 255}));
     }},
    {"AnIconAtExactlyItsSide",
     [](const TempDir& d) {
       return write_png(d, "icon.png", 30, 60, {0, 255, 0});
     },
     {24, 24, true},
     Kind::Decoded,
     [](const DecodeOutcome& o, const std::string&) {
       // The 30 x 60 source is twice as high as wide, yet the result is square: exact fitting
       // gives up the proportions.
       EXPECT_EQ(o.picture.width, 24);
       EXPECT_EQ(o.picture.height, 24);
       EXPECT_EQ(o.source.height, 60);
     }},
    {"MissingFile",
     [](const TempDir& d) { return (d / "gone.png").string(); },
     {100, 100, false},
     Kind::Failed,
     [](const DecodeOutcome& o, const std::string& path) {
       EXPECT_EQ(o.error, "cannot open '" + path + "': No such file or directory");
     }},
    {"NotAPicture",
     [](const TempDir& d) {
       write_file(d / "text.png", "{\\rtf1 hello}");
       return (d / "text.png").string();
     },
     {100, 100, false},
     Kind::Failed,
     [](const DecodeOutcome& o, const std::string& path) {
       EXPECT_EQ(o.error, "'" + path + "' is not a PNG, JPEG, BMP or ICO image");
     }},
    {"ASizeNothingCanShow",
     [](const TempDir& d) {
       return write_png(d, "p.png", 10, 10, {0, 0, 0});
     },
     {0, 10, false},
     Kind::Failed,
     [](const DecodeOutcome& o, const std::string&) { EXPECT_EQ(o.error, "cannot scale a picture to 0 x 10 pixels"); }},
};

TEST_P(Decodes, GivesThePictureOrSaysWhy) {
  const FileCase& c = GetParam();
  TempDir dir;
  const std::string path = c.write(dir);
  const DecodeOutcome o = decode_picture_apart(path, c.fit, {}, kGoOn);
  // Stops here on the wrong kind, because the checks read the picture or the error on the
  // assumption that the outcome has that kind. The error is printed to show why a decode failed.
  ASSERT_EQ(o.kind, c.kind) << o.error;
  c.check(o, path);
}

INSTANTIATE_TEST_SUITE_P(Files, Decodes, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A page that takes seconds to render (written once for the suite).
class SlowPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // 256 MiB of four-byte pairs are about 67 million pushes and pops to interpret.
    pdf_ = write_slow_pdf(*dir_, uint64_t{256} << 20);
  }
  static void TearDownTestSuite() {
    // Deleting the object also removes the directory with the PDF, so this must wait until the
    // last test of the suite is done.
    delete dir_;
    dir_ = nullptr;
  }
  static inline TempDir* dir_ = nullptr;
  static inline std::string pdf_;
};

// Abandoned at the time budget: the caller has its answer then, not when
// poppler is done.
TEST_F(SlowPage, RenderedPastTheTimeBudgetIsAbandonedAtIt) {
  const std::string& pdf = pdf_;
  DecodeBudget budget;
  budget.time = std::chrono::milliseconds(300);
  const auto start = Clock::now();
  const DecodeOutcome o = decode_picture_apart(pdf, {200, 100, false}, budget, kGoOn);
  const auto took = Clock::now() - start;
  EXPECT_EQ(o.kind, Kind::Failed);
  EXPECT_EQ(o.error, "abandoned after 300 ms (the time allowed for one picture)");
  // Ten times the budget, which leaves room for a busy machine while still telling an abandoned
  // decode from one that was waited for.
  EXPECT_LT(took, std::chrono::seconds(3)) << "not waited for to its end";
}

TEST(DecodeBudget, TheAddressSpaceBudgetEndsTheDecoder) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's shadow memory leaves no address space budget to apply";
#endif
  TempDir dir;
  const std::string png = write_png(dir, "p.png", 64, 64, {0, 0, 255});
  DecodeBudget budget;
  budget.address_space = std::uint64_t{16} << 20;  // too little for libvips to start
  const DecodeOutcome o = decode_picture_apart(png, {64, 64, false}, budget, kGoOn);
  EXPECT_EQ(o.kind, Kind::Failed);
  // The wording is left open, since it depends on where the decoder runs out of address space.
  EXPECT_FALSE(o.error.empty());
}

TEST_F(SlowPage, AStopAbandonsTheDecodeUnderWay) {
  const std::string& pdf = pdf_;
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
  });
  const auto start = Clock::now();
  // The default budget is used, so the flag has to end the decode. The error then reads just
  // "abandoned", without the time that the budget test expects.
  const DecodeOutcome o = decode_picture_apart(pdf, {200, 100, false}, {}, stop);
  const auto took = Clock::now() - start;
  // Joined after the time is taken, so that waiting for the thread does not count, and before
  // "stop" goes out of scope, since the thread writes to it.
  stopper.join();
  EXPECT_EQ(o.kind, Kind::Failed);
  EXPECT_EQ(o.error, "abandoned");
  EXPECT_LT(took, std::chrono::seconds(3));
}

}  // namespace
}  // namespace orv::images
