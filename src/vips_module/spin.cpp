// One frame of the logo's spin.
//
// The geometry is the enlarged rotation followed by the centre cut, done in
// one step: each pixel of the w x h frame is traced back through the cut and
// the turn to a point of the source, which libvips' bicubic interpolator
// samples. vips_rotate / vips_affine would do the same sampling, but building
// either costs more than a whole frame here (they evaluate their background
// colour through a pipeline of their own on every call), and vips_rotate's
// automatic output box sits a pixel off for right angles.
//
// The source is premultiplied by its alpha before sampling, so that colours
// next to transparent pixels do not darken towards the transparent black.
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "vips_module/operations.hpp"
#include "vips_module/vips_support.hpp"

namespace orv::images::vipsmod {
namespace {

using vips::VImage;

// Transparent border around the source: the bicubic window reaches one pixel
// back and two ahead, and a sample whose window misses the source entirely
// is known to be transparent without asking.
constexpr int kBorder = 3;

// cos and sin of the turn, exact at right angles (cos 90 degrees is 6e-17 in
// doubles, which would make the enlarged box one pixel too big).
std::array<double, 2> cos_sin(double degrees) {
  double turn = std::fmod(degrees, 360.0);
  if (turn < 0) turn += 360.0;
  const double radians = turn * std::numbers::pi / 180.0;
  double c = std::cos(radians), s = std::sin(radians);
  for (double* v : {&c, &s}) {
    if (std::fabs(*v) < 1e-12) *v = 0.0;
    if (std::fabs(std::fabs(*v) - 1.0) < 1e-12) *v = std::copysign(1.0, *v);
  }
  return {c, s};
}

// Size of the box that holds the turned picture: the bounding box of its
// turned corners, widened to whole pixels on both sides of its centre.
int64_t enlarged_side(double half_extent, double centre) {
  constexpr double kSlack = 1e-9;  // keep float noise from adding a pixel
  return static_cast<int64_t>(std::ceil(centre + half_extent - kSlack)) -
         static_cast<int64_t>(std::floor(centre - half_extent + kSlack));
}

int64_t floor_half(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// (c * a) / 255 rounded, exact for all 8-bit c and a.
inline uint8_t premultiply(uint8_t c, uint8_t a) {
  const unsigned v = c * a + 128;
  return static_cast<uint8_t>((v + (v >> 8)) >> 8);
}

struct Unpremultiplier {
  std::array<uint32_t, 256> scale{};  // 255 / a in 16.16
  Unpremultiplier() {
    for (unsigned a = 1; a < 256; ++a) scale[a] = ((255u << 16) + a / 2) / a;
  }
  void apply(uint8_t* p) const {
    const uint8_t a = p[3];
    if (a == 255) return;
    if (a == 0) {
      std::memset(p, 0, 4);
      return;
    }
    for (int i = 0; i < 3; ++i) {
      const uint32_t v = (p[i] * scale[a] + (1u << 15)) >> 16;
      p[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
};

void check_picture(const Rgba& src, int width, int height) {
  if (src.width < 1 || src.height < 1 || src.width > kMaxPictureSide || src.height > kMaxPictureSide ||
      src.pixels.size() != static_cast<size_t>(src.width) * src.height * 4) {
    throw Error("cannot turn a logo of " + std::to_string(src.width) + " x " + std::to_string(src.height) +
                " pixels held in " + std::to_string(src.pixels.size()) + " bytes");
  }
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<int64_t>(width) * height > kMaxPicturePixels) {
    throw Error("cannot make a spin frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
}

}  // namespace

Rgba spin_frame(const Rgba& src, double degrees, int width, int height) {
  check_picture(src, width, height);
  if (!std::isfinite(degrees)) throw Error("cannot turn a logo by " + std::to_string(degrees) + " degrees");
  start_vips();

  const int sw = src.width, sh = src.height;
  const int bw = sw + 2 * kBorder, bh = sh + 2 * kBorder;
  std::vector<uint8_t> padded(static_cast<size_t>(bw) * bh * 4, 0);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* in = src.at(0, y);
    uint8_t* out = padded.data() + (static_cast<size_t>(y + kBorder) * bw + kBorder) * 4;
    for (int x = 0; x < sw; ++x, in += 4, out += 4) {
      const uint8_t a = in[3];
      out[0] = premultiply(in[0], a);
      out[1] = premultiply(in[1], a);
      out[2] = premultiply(in[2], a);
      out[3] = a;
    }
  }

  const std::array<double, 2> turn = cos_sin(degrees);
  const double c = turn[0], s = turn[1];
  const double half_w = sw / 2.0, half_h = sh / 2.0;
  const int64_t turned_w = enlarged_side(std::fabs(half_w * c) + std::fabs(half_h * s), half_w);
  const int64_t turned_h = enlarged_side(std::fabs(half_w * s) + std::fabs(half_h * c), half_h);
  // The cut's corner inside the enlarged box; negative when the box is
  // narrower than the frame, whose outer parts then stay transparent.
  const int64_t left = floor_half(turned_w - width), top = floor_half(turned_h - height);

  Rgba frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(static_cast<size_t>(width) * height * 4, 0);

  guarded("cannot turn the logo", [&] {
    VImage img = VImage::new_from_memory(padded.data(), padded.size(), bw, bh, 4, VIPS_FORMAT_UCHAR);
    vips::VRegion region = vips::VRegion::new_from_image(img);
    region.prepare(0, 0, bw, bh);
    VipsInterpolate* interpolate = bicubic();
    const VipsInterpolateMethod sample = vips_interpolate_get_method(interpolate);
    VipsRegion* in = region.get_region();

    // Frame pixel centre (x + 0.5, y + 0.5) lies at (x + 0.5 + left, ...) in
    // the enlarged box, whose centre is the source's centre. Turning back
    // (anticlockwise on screen, y pointing down) gives the source point;
    // -0.5 makes it a pixel index, +kBorder an index into `padded`.
    for (int y = 0; y < height; ++y) {
      const double dy = y + 0.5 + static_cast<double>(top) - static_cast<double>(turned_h) / 2.0;
      const double dx0 = 0.5 + static_cast<double>(left) - static_cast<double>(turned_w) / 2.0;
      double sx = c * dx0 + s * dy + half_w - 0.5 + kBorder;
      double sy = -s * dx0 + c * dy + half_h - 0.5 + kBorder;
      uint8_t* q = frame.pixels.data() + static_cast<size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x, q += 4, sx += c, sy -= s) {
        // The window (floor - 1 .. floor + 2) must lie inside `padded`;
        // where it does not, it misses the source entirely.
        if (sx < 1 || sy < 1 || sx >= bw - 2 || sy >= bh - 2) continue;
        sample(interpolate, q, in, sx, sy);
      }
    }
  });

  static const Unpremultiplier unpremultiply;
  for (size_t i = 0; i < frame.pixels.size(); i += 4) unpremultiply.apply(frame.pixels.data() + i);
  return frame;
}

}  // namespace orv::images::vipsmod
