// Header facts read before decoding: formats by signature, sizes, and the
// cost rule that refuses decompression bombs before any decoder runs.
#include <gtest/gtest.h>

#include <string>

#include "picture_files.hpp"
#include "vips_module/image_probe.hpp"

namespace orv::images::probe {
namespace {

using namespace testing_files;

std::string png_header(uint32_t width, uint32_t height, int depth, bool interlaced) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  std::string s("\x89PNG\r\n\x1a\n", 8);
  s += be32(13) + "IHDR" + be32(width) + be32(height);
  s += static_cast<char>(depth);
  s += static_cast<char>(6);  // RGBA
  s += std::string(2, '\0');
  s += static_cast<char>(interlaced ? 1 : 0);
  s += be32(0);  // CRC, not checked here
  return s;
}

std::string jpeg_with_frame(uint8_t sof, uint16_t width, uint16_t height, int components) {
  std::string s("\xFF\xD8", 2);
  s += std::string("\xFF\xE0\x00\x04\x00\x00", 6);  // a small APP0 segment to skip
  s += '\xFF';
  s += static_cast<char>(sof);
  s += '\0';
  s += static_cast<char>(8 + 3 * components);
  s += '\x08';
  s += static_cast<char>(height >> 8);
  s += static_cast<char>(height & 0xFF);
  s += static_cast<char>(width >> 8);
  s += static_cast<char>(width & 0xFF);
  s += static_cast<char>(components);
  s += std::string(static_cast<size_t>(3 * components), '\x11');
  return s;
}

TEST(Sniff, KnowsTheFourFormatsBySignature) {
  EXPECT_EQ(sniff(png_header(1, 1, 8, false)), Format::Png);
  EXPECT_EQ(sniff(std::string("\xFF\xD8\xFF\xE0", 4)), Format::Jpeg);
  EXPECT_EQ(sniff("BM...."), Format::Bmp);
  EXPECT_EQ(sniff(std::string("\0\0\1\0\1\0", 6)), Format::Ico);
  for (const std::string& other : {std::string(), std::string("GIF89a"), std::string("<svg/>"),
                                   std::string("\0\0\2\0\1\0", 6),  // a cursor, not an icon
                                   std::string("\0\0\1\0\0\0", 6),  // an icon directory of nothing
                                   std::string("\x89PNG", 4), std::string("\xFF\xD8", 2)}) {
    EXPECT_EQ(sniff(other), Format::Unknown) << other;
  }
}

TEST(Facts, PngInterlacingMeansDecodingWhole) {
  const auto plain = png_facts(png_header(20000, 20000, 8, false));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->width, 20000);
  EXPECT_EQ(plain->height, 20000);
  EXPECT_EQ(plain->whole_image_bytes, 0);
  EXPECT_FALSE(affordable(*plain));  // 400 megapixels

  EXPECT_TRUE(affordable(*png_facts(png_header(9000, 9000, 16, false))));
  // 9000 x 9000 interlaced at 16 bits is 648 MB in memory before the first row.
  EXPECT_FALSE(affordable(*png_facts(png_header(9000, 9000, 16, true))));
  EXPECT_TRUE(affordable(*png_facts(png_header(4000, 4000, 8, true))));
  // Sizes beyond 2^31 must not overflow into something affordable.
  EXPECT_FALSE(affordable(*png_facts(png_header(0xFFFFFFFF, 0xFFFFFFFF, 16, true))));
  EXPECT_FALSE(png_facts(png_header(0, 10, 8, false)));
  EXPECT_FALSE(png_facts(png_header(10, 10, 8, false).substr(0, 20)));
}

TEST(Facts, JpegProgressiveFramesAreHeldWhole) {
  const auto baseline = jpeg_facts(jpeg_with_frame(0xC0, 6000, 4000, 3));
  ASSERT_TRUE(baseline);
  EXPECT_EQ(baseline->width, 6000);
  EXPECT_EQ(baseline->height, 4000);
  EXPECT_TRUE(affordable(*baseline));
  EXPECT_TRUE(affordable(*jpeg_facts(jpeg_with_frame(0xC2, 6000, 4000, 3))));   // 144 MB of coefficients
  EXPECT_FALSE(affordable(*jpeg_facts(jpeg_with_frame(0xC2, 9000, 8000, 3))));  // 432 MB
  EXPECT_TRUE(affordable(*jpeg_facts(jpeg_with_frame(0xC0, 9000, 8000, 3))));   // streamed
  EXPECT_FALSE(jpeg_facts(std::string("\xFF\xD8\xFF\xD9", 4)));                 // no frame
}

TEST(Facts, BitmapsAreSizedAsImageMagickHoldsThem) {
  const auto top_down = bmp_facts(bmp_header_only(300, -200));
  ASSERT_TRUE(top_down);
  EXPECT_EQ(top_down->width, 300);
  EXPECT_EQ(top_down->height, 200);
  EXPECT_TRUE(affordable(*bmp_facts(bmp_header_only(5000, 5000))));
  EXPECT_FALSE(affordable(*bmp_facts(bmp_header_only(7000, 7000))));  // 392 MB at 16-bit RGBA
  EXPECT_FALSE(bmp_facts(bmp_header_only(-5, 10)));
  EXPECT_FALSE(bmp_facts("BM"));
}

TEST(Icons, EntriesAreSizedFromTheirOwnHeaders) {
  // The directory says 16 for both; the bitmap header says 48 x 48, the PNG 64 x 32.
  const std::string bitmap = dib_header(48, 48, 32) + std::string(48 * 48 * 4 + 48 * 8, '\0');
  const std::string png = png_header(64, 32, 8, false);
  const std::string ico = ico_bytes_raw({bitmap, png}, {16, 16});
  const auto entries = icon_entries(ico);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(entries[0].png);
  EXPECT_EQ(entries[0].facts.width, 48);
  EXPECT_EQ(entries[0].facts.height, 48);
  EXPECT_TRUE(entries[1].png);
  EXPECT_EQ(entries[1].facts.width, 64);
  EXPECT_EQ(entries[1].facts.height, 32);
  EXPECT_EQ(largest_icon(entries)->index, 0);  // 2304 pixels against 2048
}

TEST(Icons, EntriesOutsideTheFileAreLeftOut) {
  const std::string bitmap = dib_header(16, 16, 32) + std::string(16 * 16 * 4 + 16 * 4, '\0');
  std::string ico = ico_bytes_raw({bitmap, bitmap}, {16, 16});
  ico.resize(ico.size() - 10);  // the second entry now runs past the end
  const auto entries = icon_entries(ico);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].index, 0);
  EXPECT_TRUE(icon_entries(ico.substr(0, 20)).empty());  // the directory itself is cut
  EXPECT_EQ(largest_icon({}), nullptr);
}

TEST(Icons, TiesGoToMoreBitsThenTheFirst) {
  IconEntry a, b, c;
  a.index = 0, a.facts = {32, 32, 0}, a.bits = 8;
  b.index = 1, b.facts = {32, 32, 0}, b.bits = 32;
  c.index = 2, c.facts = {32, 32, 0}, c.bits = 32;
  EXPECT_EQ(largest_icon({a, b, c})->index, 1);
}

}  // namespace
}  // namespace orv::images::probe
