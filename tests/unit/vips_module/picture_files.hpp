#pragma once
// Test pictures: plain buffers, files written through libvips, and BMP / ICO
// files built byte by byte (libvips cannot write them, and building them here
// lets a test say exactly what the header claims).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <vips/vips8>

#include "images/picture.hpp"
#include "support/process.hpp"

namespace orv::images::testing_files {

struct Pixel {
  int r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Pixel&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", alpha " << p.a << ")";
}

inline Pixel pixel(const Rgba& img, int x, int y) {
  const uint8_t* p = img.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

inline Pixel pixel(const Rgb& img, int x, int y) {
  const uint8_t* p = img.pixels.data() + (static_cast<size_t>(y) * img.width + x) * 3;
  return {p[0], p[1], p[2], 255};
}

inline int distance(const Pixel& a, const Pixel& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

// A picture painted by f(x, y).
inline Rgba painted(int w, int h, const std::function<Pixel(int, int)>& f) {
  Rgba img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Pixel p = f(x, y);
      uint8_t* q = img.pixels.data() + (static_cast<size_t>(y) * w + x) * 4;
      q[0] = static_cast<uint8_t>(p.r);
      q[1] = static_cast<uint8_t>(p.g);
      q[2] = static_cast<uint8_t>(p.b);
      q[3] = static_cast<uint8_t>(p.a);
    }
  }
  return img;
}

inline Rgb rgb_painted(int w, int h, const std::function<Pixel(int, int)>& f) {
  const Rgba rgba = painted(w, h, f);
  Rgb img;
  img.width = w;
  img.height = h;
  img.pixels.reserve(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < rgba.pixels.size(); i += 4) {
    const auto pixel = rgba.pixels.begin() + static_cast<ptrdiff_t>(i);
    img.pixels.insert(img.pixels.end(), pixel, pixel + 3);
  }
  return img;
}

// Starts libvips for the test's own use (writing fixtures); the module starts
// it by itself when a test has not.
void use_vips();

// The picture as a libvips image (4 bands; copied, so `img` may go).
vips::VImage to_vips(const Rgba& img);
// The same without its alpha band.
inline vips::VImage to_vips_rgb(const Rgba& img) {
  return to_vips(img).extract_band(0, vips::VImage::option()->set("n", 3));
}

using orv::test::read_file;
void write_file(const std::filesystem::path& path, const std::string& bytes);

// 24-bit bottom-up BMP of the picture's colours.
std::string bmp_bytes(const Rgba& img);
// A BMP whose header claims width x height but that holds no pixels.
std::string bmp_header_only(int32_t width, int32_t height);

// Icon files: each entry either a 32-bit bitmap (colour and alpha) or a PNG.
struct IconImage {
  Rgba picture;
  bool as_png = false;
};
std::string ico_bytes(const std::vector<IconImage>& entries);
// An icon entry as raw bytes, for entries whose header lies.
std::string ico_bytes_raw(const std::vector<std::string>& entry_data, const std::vector<int>& directory_sizes);
// The 40-byte bitmap header of an icon entry of width x height (stored doubled).
std::string dib_header(int32_t width, int32_t height, int bits);

// A fresh directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a shell command (ImageMagick's convert); fails the test when it fails.
void run(const std::string& command);

}  // namespace orv::images::testing_files
