#pragma once
// The unblurred noise picture behind the strip when no screen capture can be
// had: blocks of 10 x 10 starting at (0, 0), each the background colour plus
// one random n in [-20, 20] on every channel, clamped to 0..255. One n per
// block, drawn row of blocks by row of blocks from the top, each row left to
// right, from std::mt19937_64 seeded with `seed`; blocks at the right and
// bottom edges are cut off. Header-only, so that the picture module and the
// tests share it without linking each other.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "images/picture.hpp"

namespace orv::images {

inline constexpr int kNoiseBlock = 10;
inline constexpr int kNoiseAmplitude = 20;

// width and height must be positive; the caller bounds them.
inline Rgb noise_blocks(int width, int height, Rgb8 bg, uint64_t seed) {
  Rgb img;
  img.width = width;
  img.height = height;
  img.pixels.resize(static_cast<size_t>(width) * height * 3);
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> draw(-kNoiseAmplitude, kNoiseAmplitude);
  auto level = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  const size_t row_bytes = static_cast<size_t>(width) * 3;

  for (int top = 0; top < height; top += kNoiseBlock) {
    uint8_t* first_row = img.pixels.data() + top * row_bytes;
    for (int left = 0; left < width; left += kNoiseBlock) {
      const int n = draw(rng);
      const uint8_t rgb[3] = {level(bg.r + n), level(bg.g + n), level(bg.b + n)};
      const int right = std::min(left + kNoiseBlock, width);
      for (int x = left; x < right; ++x) std::memcpy(first_row + static_cast<size_t>(x) * 3, rgb, 3);
    }
    // The other rows of this band of blocks repeat its first row.
    const int bottom = std::min(top + kNoiseBlock, height);
    for (int y = top + 1; y < bottom; ++y) std::memcpy(img.pixels.data() + y * row_bytes, first_row, row_bytes);
  }
  return img;
}

}  // namespace orv::images
