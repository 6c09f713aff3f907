#pragma once
// Plain pixel buffers that travel between the picture code and the toolkit.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::images {

// Spin frames and backgrounds: the largest side and area accepted from
// callers.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t{32} << 20;

struct Rgb8 {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

struct PictureSize {
  int width = 0;
  int height = 0;
};

// How a content picture is sized: exactly width x height (icons), or, when
// not exact, its own size shrunk with the aspect kept to at most `width`
// wide, then to at most `height` high; never enlarged. Both at least 1.
struct PictureFit {
  int width = 0;
  int height = 0;
  bool exact = false;
  bool operator==(const PictureFit&) const = default;
};

// 8-bit RGB, rows top to bottom, no padding: pixels.size() == width*height*3.
struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// 8-bit RGBA, rows top to bottom, no padding: pixels.size() == width*height*4.
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* at(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

}  // namespace orv::images
