#include "effects/box_blur.hpp"
#include "util/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orv::effects {
namespace {

// Division by a box width as a multiplication: (sum * reciprocal + half) >> 24.
// sum <= 255 * width, so the product stays below 2^32.
struct Divider {
  uint32_t reciprocal;
  explicit Divider(int width) : reciprocal(static_cast<uint32_t>(((1u << 24) + width / 2) / width)) {}
  uint8_t operator()(uint32_t sum) const { return static_cast<uint8_t>((sum * reciprocal + (1u << 23)) >> 24); }
};

// Byte offset of pixel x in a row of RGB pixels.
constexpr ptrdiff_t rgb_at(int x) { return static_cast<ptrdiff_t>(x) * 3; }

// One box of half width r along each row; the three channels run side by side.
// Rows that are black throughout (the margins of a capture) stay black.
void box_rows(const uint8_t* in, uint8_t* out, int width, int height, int r, const std::vector<char>& black) {
  const Divider div(2 * r + 1);
  const int last = width - 1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = in + static_cast<size_t>(y) * width * 3;
    uint8_t* dst = out + static_cast<size_t>(y) * width * 3;
    if (black[y]) {
      std::memset(dst, 0, static_cast<size_t>(width) * 3);
      continue;
    }
    uint32_t s0 = 0, s1 = 0, s2 = 0;
    for (int k = -r; k <= r; ++k) {
      const uint8_t* p = row + rgb_at(std::clamp(k, 0, last));
      s0 += p[0], s1 += p[1], s2 += p[2];
    }
    auto step = [&](int x, const uint8_t* add, const uint8_t* sub) {
      uint8_t* d = dst + rgb_at(x);
      d[0] = div(s0);
      d[1] = div(s1);
      d[2] = div(s2);
      s0 += add[0] - sub[0];
      s1 += add[1] - sub[1];
      s2 += add[2] - sub[2];
    };
    // The edges clamp; the long middle needs no clamping.
    const int lo = std::min(r, width), hi = std::max(lo, width - r - 1);
    int x = 0;
    for (; x < lo; ++x) step(x, row + rgb_at(std::min(x + r + 1, last)), row);
    for (; x < hi; ++x) step(x, row + rgb_at(x + r + 1), row + rgb_at(x - r));
    for (; x < width; ++x) step(x, row + rgb_at(last), row + rgb_at(std::max(x - r, 0)));
  }
}

// One box of half width r down the columns: a running sum per column, all
// columns of a row at once (contiguous, so the compiler vectorises it).
void box_columns(const uint8_t* in, uint8_t* out, int width, int height, int r, std::vector<uint32_t>& sums) {
  const Divider div(2 * r + 1);
  const size_t stride = static_cast<size_t>(width) * 3;
  const int last = height - 1;
  sums.assign(stride, 0);
  for (int k = -r; k <= r; ++k) {
    const uint8_t* row = in + std::clamp(k, 0, last) * stride;
    for (size_t i = 0; i < stride; ++i) sums[i] += row[i];
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* dst = out + y * stride;
    const uint8_t* add = in + std::min(y + r + 1, last) * stride;
    const uint8_t* sub = in + std::max(y - r, 0) * stride;
    for (size_t i = 0; i < stride; ++i) {
      dst[i] = div(sums[i]);
      sums[i] += add[i] - sub[i];
    }
  }
}

}  // namespace

std::array<int, 3> gaussian_boxes(double sigma) {
  // Three boxes of widths wl or wl + 2 whose variances, (w^2 - 1) / 12 each,
  // add up as closely as they can to sigma^2.
  const int n = 3;
  int wl = saturate_to_int(std::floor(std::sqrt(12.0 * sigma * sigma / n + 1)));
  if (wl % 2 == 0) --wl;
  wl = std::max(wl, 1);
  const int wu = wl + 2;
  const double m_ideal = (12.0 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0);
  const int m = std::clamp(static_cast<int>(std::lround(m_ideal)), 0, n);
  std::array<int, 3> widths{};
  for (int i = 0; i < n; ++i) widths[i] = i < m ? wl : wu;
  return widths;
}

int blur_reach(double sigma) {
  if (sigma <= 0) return 0;
  int reach = 0;
  for (int w : gaussian_boxes(sigma)) reach += w / 2;
  return reach;
}

void box_gaussian_blur(Rgb& picture, double sigma) {
  if (sigma <= 0 || picture.width <= 0 || picture.height <= 0) return;
  std::vector<uint8_t> tmp(picture.pixels.size());
  std::vector<uint32_t> sums;
  uint8_t* a = picture.pixels.data();
  uint8_t* b = tmp.data();
  const auto widths = gaussian_boxes(sigma);
  const size_t stride = static_cast<size_t>(picture.width) * 3;
  std::vector<char> black(picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = a + y * stride;
    black[y] = static_cast<char>(std::all_of(row, row + stride, [](uint8_t v) { return v == 0; }));
  }
  // Each pass goes a -> b and the two swap: after six passes the result is
  // back in the picture's own buffer.
  for (int w : widths) {
    box_rows(a, b, picture.width, picture.height, w / 2, black);
    std::swap(a, b);
  }
  for (int w : widths) {
    box_columns(a, b, picture.width, picture.height, w / 2, sums);
    std::swap(a, b);
  }
}

}  // namespace orv::effects
