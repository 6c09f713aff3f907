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

// The size a picture of `width` x `height` is shown at under a fit that is
// not exact: shrunk, never enlarged, first to the width, then to the height,
// the aspect kept each time (in 64 bits: no side wraps around).
inline PictureSize shrunk_to(int64_t width, int64_t height, const PictureFit& fit) {
  if (width > fit.width) {
    height = height * fit.width / width;
    width = fit.width;
    if (height < 1) height = 1;
  }
  if (height > fit.height) {
    width = width * fit.height / height;
    height = fit.height;
    if (width < 1) width = 1;
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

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
