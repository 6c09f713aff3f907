/*
 * Turns Rgba pictures into encoded bytes and files for the image tests. BMP and ICO bytes are
 * appended field by field through put16 and put32, while PNG bytes come from libvips by way of
 * to_vips, which starts the library first. ico_bytes encodes its entries and leaves the directory
 * and offsets to ico_bytes_raw, which takes sizes and data as given, so the two may disagree.
 */
#include "picture_files.hpp"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>

namespace orv::images::testing_files {
namespace {

// Low byte first, as BMP and ICO store numbers: 0x0102 becomes 02 01. Bits above the sixteenth are
// dropped.
void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

std::string png_bytes(const Rgba& img) {
  size_t size = 0;
  void* data = nullptr;
  to_vips(img).write_to_buffer(".png", &data, &size);
  std::string bytes(static_cast<const char*>(data), size);
  // libvips hands over a buffer allocated by GLib, so it is released with g_free once the string
  // holds a copy.
  g_free(data);
  return bytes;
}

// Colour rows bottom-up as BGRA, then the 1-bit AND mask (all zero: the
// alpha channel decides).
std::string icon_bitmap(const Rgba& img) {
  std::string s = dib_header(img.width, img.height, 32);
  for (int y = img.height - 1; y >= 0; --y) {
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.at(x, y);
      s += static_cast<char>(p[2]);
      s += static_cast<char>(p[1]);
      s += static_cast<char>(p[0]);
      s += static_cast<char>(p[3]);
    }
  }
  // Mask rows hold one bit per pixel, padded to 32 bits: a width of 48 gives 79 / 32 = 2 words, or
  // 8 bytes.
  const size_t mask_row = static_cast<size_t>((img.width + 31) / 32) * 4;
  s.append(mask_row * img.height, '\0');
  return s;
}

}  // namespace

void use_vips() {
  if (VIPS_INIT("unit_vips_module")) throw std::runtime_error(vips_error_buffer());
}

vips::VImage to_vips(const Rgba& img) {
  use_vips();
  // new_from_memory only borrows the buffer; copy_memory gives the image pixels of its own.
  return vips::VImage::new_from_memory(const_cast<uint8_t*>(img.pixels.data()), img.pixels.size(), img.width,
                                       img.height, 4, VIPS_FORMAT_UCHAR)
      .copy_memory();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed ASSERT leaves only this function; the calling test runs on.
  ASSERT_TRUE(out.good()) << path;
}

std::string bmp_bytes(const Rgba& img) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16.
  const uint32_t row = (static_cast<uint32_t>(img.width) * 3 + 3) & ~3u;
  std::string s = "BM";
  put32(s, 54 + row * img.height);
  put32(s, 0);
  put32(s, 54);
  put32(s, 40);
  put32(s, img.width);
  // A positive height means the bottom row comes first, which the loop below must match.
  put32(s, img.height);
  put16(s, 1);
  put16(s, 24);
  put32(s, 0);  // no compression
  put32(s, row * img.height);
  put32(s, 2835);
  put32(s, 2835);
  put32(s, 0);
  put32(s, 0);
  for (int y = img.height - 1; y >= 0; --y) {
    const size_t start = s.size();
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.at(x, y);
      s += static_cast<char>(p[2]);
      s += static_cast<char>(p[1]);
      s += static_cast<char>(p[0]);
    }
    s.append(row - (s.size() - start), '\0');
  }
  return s;
}

std::string bmp_header_only(int32_t width, int32_t height) {
  std::string s = "BM";
  put32(s, 54);
  put32(s, 0);
  put32(s, 54);
  put32(s, 40);
  put32(s, static_cast<uint32_t>(width));
  // A negative height, meaning top-down rows, keeps its two's complement bits: -200 is stored as
  // 0xFFFFFF38.
  put32(s, static_cast<uint32_t>(height));
  put16(s, 1);
  put16(s, 24);
  s.append(24, '\0');
  return s;
}

std::string dib_header(int32_t width, int32_t height, int bits) {
  std::string s;
  put32(s, 40);
  put32(s, static_cast<uint32_t>(width));
  // The stored height counts colour and mask rows together, so 48 is written as 96.
  put32(s, static_cast<uint32_t>(height) * 2);
  put16(s, 1);
  put16(s, static_cast<uint32_t>(bits));
  s.append(24, '\0');
  return s;
}

// directory_sizes needs a value for each entry, since it is indexed without a check.
std::string ico_bytes_raw(const std::vector<std::string>& entry_data, const std::vector<int>& directory_sizes) {
  std::string s;
  put16(s, 0);
  put16(s, 1);
  put16(s, static_cast<uint32_t>(entry_data.size()));
  // Data starts after the 6-byte header and 16 bytes per entry: with two entries, at 38.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(entry_data.size());
  for (size_t i = 0; i < entry_data.size(); ++i) {
    const int side = directory_sizes[i];
    // One byte cannot hold 256, so 0 stands for it; larger sides are written as 0 too.
    s += static_cast<char>(side >= 256 ? 0 : side);
    s += static_cast<char>(side >= 256 ? 0 : side);
    s += '\0';
    s += '\0';
    put16(s, 1);
    put16(s, 32);
    put32(s, static_cast<uint32_t>(entry_data[i].size()));
    put32(s, offset);
    offset += static_cast<uint32_t>(entry_data[i].size());
  }
  for (const std::string& d : entry_data) s += d;
  return s;
}

std::string ico_bytes(const std::vector<IconImage>& entries) {
  std::vector<std::string> data;
  std::vector<int> sizes;
  for (const IconImage& e : entries) {
    data.push_back(e.as_png ? png_bytes(e.picture) : icon_bitmap(e.picture));
    // The directory gets one number for both sides: a 64 x 32 picture is listed as 64 x 64.
    sizes.push_back(std::max(e.picture.width, e.picture.height));
  }
  return ico_bytes_raw(data, sizes);
}

TempDir::TempDir() {
  // A new folder of our own (create_directory fails on one that exists).
  std::random_device rd;
  // A name already taken leaves path_ empty, so another random one is tried, up to 100 times.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    auto dir = std::filesystem::temp_directory_path() / ("orvanta-pictures-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(dir, ec)) path_ = dir;
  }
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ec);
}

void run(const std::string& command) {
  const int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << command;
}

}  // namespace orv::images::testing_files
