// The two pictures behind the strip: the blurred screen capture and, when no
// capture can be had, the blurred noise.
//
// Everything here is a plain loop over the pixels. At 1920 x 60 each libvips
// operation's set-up and hand-over to its worker thread outweighs the
// arithmetic: its Gaussian blur alone took 7-12 ms, where three box blurs per
// direction (box_blur.hpp) take about one. The black margin is a copy into a
// zeroed buffer; a uniform layer composited source-over is
// out = in * (1 - a) + colour * a; colour enhancement is a 3 x 3 matrix per
// pixel followed by a clamp.
#include "effects/backgrounds.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "effects/box_blur.hpp"
#include "images/noise.hpp"
#include "util/error.hpp"

namespace orv::effects {
namespace {

using images::kMaxPicturePixels;
using images::kMaxPictureSide;
using images::noise_blocks;
using images::Rgb;
using images::Rgb8;
using images::Rgba;

constexpr double kFrostAlpha = 8.0 / 255.0;        // white over the blurred capture
constexpr double kTintAlpha = 5.0 / 255.0;         // then the background colour
constexpr double kNoiseFrostAlpha = 30.0 / 255.0;  // white over the blurred noise
constexpr double kFirstEnhancement = 1.3;
constexpr double kSecondEnhancement = 1.2;

// A radius from the settings file as the blur's standard deviation: none for
// 0 or less, at most kMaxBlurSigma. At 100 the kernel spans 490 pixels, eight
// strips high: the margins' black already dominates every pixel, and larger
// kernels change little but cost ever more time (and memory for the edges).
double blur_sigma(int radius) { return std::min<double>(std::max(radius, 0), kMaxBlurSigma); }

void check_size(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<int64_t>(width) * height > kMaxPicturePixels) {
    throw Error("cannot make a background of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
}

// The width x height window at (x0, y0) of `padded` after a Gaussian blur of
// the whole of `padded` (edges extended by copying). Only as much of the
// surroundings as the blur reaches is blurred: the same result, with less
// to blur.
Rgb blurred_window(const Rgb& padded, int x0, int y0, int width, int height, double sigma) {
  Rgb out;
  out.width = width;
  out.height = height;
  if (sigma <= 0) {
    out.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      std::memcpy(out.pixels.data() + static_cast<size_t>(y) * width * 3,
                  padded.pixels.data() + (static_cast<size_t>(y + y0) * padded.width + x0) * 3,
                  static_cast<size_t>(width) * 3);
    }
    return out;
  }
  // Margins wider than the blur's reach make no difference; narrower ones
  // than x0 / y0 leave the picture edge (and its copies) to the blur.
  const int reach = blur_reach(sigma);
  const int mx = std::min(reach, x0), my = std::min(reach, y0);
  const int right = std::min(reach, padded.width - x0 - width);
  const int bottom = std::min(reach, padded.height - y0 - height);
  Rgb window;
  window.width = mx + width + right;
  window.height = my + height + bottom;
  window.pixels.resize(static_cast<size_t>(window.width) * window.height * 3);
  for (int y = 0; y < window.height; ++y) {
    std::memcpy(window.pixels.data() + static_cast<size_t>(y) * window.width * 3,
                padded.pixels.data() + (static_cast<size_t>(y + y0 - my) * padded.width + x0 - mx) * 3,
                static_cast<size_t>(window.width) * 3);
  }
  box_gaussian_blur(window, sigma);
  out.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<size_t>(y) * width * 3,
                window.pixels.data() + (static_cast<size_t>(y + my) * window.width + mx) * 3,
                static_cast<size_t>(width) * 3);
  }
  return out;
}

// A uniform layer of `colour` at `alpha`, source-over, as a table per
// channel value, rounded to 8 bits like any picture between two steps.
std::array<uint8_t, 256> layer_table(const std::array<uint8_t, 256>& in, double colour, double alpha) {
  std::array<uint8_t, 256> out{};
  for (int i = 0; i < 256; ++i) out[i] = static_cast<uint8_t>(std::lround(in[i] * (1.0 - alpha) + colour * alpha));
  return out;
}

std::array<uint8_t, 256> identity_table() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}

// Enhancement by f as a 3 x 3 matrix in 16.16 fixed point: row i is
// f * e_i + (1 - f) * (0.299, 0.587, 0.114), so c_i' = f * c_i + (1 - f) * grey.
struct Enhancement {
  int32_t m[3][3];
  explicit Enhancement(double f) {
    constexpr double kGrey[3] = {0.299, 0.587, 0.114};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        m[i][j] = static_cast<int32_t>(std::lround(((i == j ? f : 0.0) + (1.0 - f) * kGrey[j]) * 65536));
      }
    }
  }
  // In place, rounded and clamped to 0..255.
  void apply(int c[3]) const {
    int out[3];
    for (int i = 0; i < 3; ++i) {
      const int v = (m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2] + 32768) >> 16;
      out[i] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
    c[0] = out[0], c[1] = out[1], c[2] = out[2];
  }
};

}  // namespace

Rgba blurred_background(const Rgb& capture, int radius, Rgb8 tint) {
  check_size(capture.width, capture.height);
  if (capture.pixels.size() != static_cast<size_t>(capture.width) * capture.height * 3) {
    throw Error("the screen capture of " + std::to_string(capture.width) + " x " + std::to_string(capture.height) +
                " pixels holds " + std::to_string(capture.pixels.size()) + " bytes");
  }
  const int w = capture.width, h = capture.height;

  Rgb padded;
  padded.width = w + 2 * kBlurMargin;
  padded.height = h + 2 * kBlurMargin;
  padded.pixels.assign(static_cast<size_t>(padded.width) * padded.height * 3, 0);
  for (int y = 0; y < h; ++y) {
    std::memcpy(padded.pixels.data() + (static_cast<size_t>(y + kBlurMargin) * padded.width + kBlurMargin) * 3,
                capture.pixels.data() + static_cast<size_t>(y) * w * 3, static_cast<size_t>(w) * 3);
  }
  const Rgb blurred = blurred_window(padded, kBlurMargin, kBlurMargin, w, h, blur_sigma(radius));

  const int tint_rgb[3] = {std::clamp(tint.r, 0, 255), std::clamp(tint.g, 0, 255), std::clamp(tint.b, 0, 255)};
  std::array<std::array<uint8_t, 256>, 3> layers;
  for (int i = 0; i < 3; ++i) {
    layers[i] = layer_table(layer_table(identity_table(), 255.0, kFrostAlpha), tint_rgb[i], kTintAlpha);
  }
  const Enhancement first(kFirstEnhancement), second(kSecondEnhancement);

  Rgba out;
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<size_t>(w) * h * 4);
  const uint8_t* in = blurred.pixels.data();
  uint8_t* q = out.pixels.data();
  for (size_t n = static_cast<size_t>(w) * h; n > 0; --n, in += 3, q += 4) {
    int rgb[3] = {layers[0][in[0]], layers[1][in[1]], layers[2][in[2]]};
    first.apply(rgb);
    second.apply(rgb);
    q[0] = static_cast<uint8_t>(rgb[0]);
    q[1] = static_cast<uint8_t>(rgb[1]);
    q[2] = static_cast<uint8_t>(rgb[2]);
    q[3] = 255;
  }
  return out;
}

Rgba noise_background(int width, int height, int radius, Rgb8 bg, uint64_t seed) {
  check_size(width, height);
  const Rgb noise = noise_blocks(width + 2 * kBlurMargin, height + 2 * kBlurMargin, bg, seed);
  const Rgb blurred = blurred_window(noise, kBlurMargin, kBlurMargin, width, height, blur_sigma(radius));

  const std::array<uint8_t, 256> frost = layer_table(identity_table(), 255.0, kNoiseFrostAlpha);
  Rgba out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height * 4);
  const uint8_t* in = blurred.pixels.data();
  uint8_t* q = out.pixels.data();
  for (size_t n = static_cast<size_t>(width) * height; n > 0; --n, in += 3, q += 4) {
    q[0] = frost[in[0]];
    q[1] = frost[in[1]];
    q[2] = frost[in[2]];
    q[3] = 255;
  }
  return out;
}

}  // namespace orv::effects
