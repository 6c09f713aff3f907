// The three-box approximation of the backgrounds' Gaussian blur.
#include "effects/box_blur.hpp"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <cmath>

#include "picture_files.hpp"

namespace orv::effects {
namespace {

// Index of the first byte of pixel (x, y) in an RGB picture `width` wide.
size_t at(int x, int y, int width) { return (static_cast<size_t>(y) * width + x) * 3; }

// The boxes' variances, (w^2 - 1) / 12 each, add up to sigma^2 within what
// odd widths allow.
TEST(BoxBlur, TheBoxesHaveTheGaussiansVariance) {
  for (double sigma : {0.5, 1.0, 2.0, 3.0, 5.0, 7.5, 12.0, 20.0, 50.0, 100.0}) {
    double variance = 0;
    for (int w : gaussian_boxes(sigma)) {
      EXPECT_EQ(w % 2, 1) << sigma;
      variance += (w * w - 1) / 12.0;
    }
    EXPECT_NEAR(std::sqrt(variance), sigma, std::max(0.1 * sigma, 0.5)) << sigma;
  }
  EXPECT_EQ(blur_reach(0), 0);
  EXPECT_EQ(blur_reach(-3), 0);
}

// Against a true Gaussian (libvips' float kernel) on a hard edge and a bright
// dot: close everywhere, and identical on flat areas.
TEST(BoxBlur, IsCloseToATrueGaussian) {
  for (double sigma : {2.0, 5.0, 20.0}) {
    Rgb pic;
    pic.width = 240;
    pic.height = 120;
    pic.pixels.assign(static_cast<size_t>(pic.width) * pic.height * 3, 30);
    for (int y = 0; y < pic.height; ++y)
      for (int x = pic.width / 2; x < pic.width; ++x) pic.pixels[(y * pic.width + x) * 3 + 1] = 220;
    for (int c = 0; c < 3; ++c) pic.pixels[(60 * pic.width + 40) * 3 + c] = 255;

    images::testing_files::use_vips();
    vips::VImage exact =
        vips::VImage::new_from_memory(pic.pixels.data(), pic.pixels.size(), pic.width, pic.height, 3, VIPS_FORMAT_UCHAR)
            .gaussblur(sigma, vips::VImage::option()->set("precision", VIPS_PRECISION_FLOAT))
            .cast(VIPS_FORMAT_UCHAR)
            .copy_memory();
    const auto* want = static_cast<const uint8_t*>(exact.data());
    Rgb ours = pic;
    box_gaussian_blur(ours, sigma);
    int worst = 0;
    double total = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
      const int d = std::abs(ours.pixels[i] - want[i]);
      worst = std::max(worst, d);
      total += d;
    }
    // Within 5 % of the 190-step edge at worst, and within one level on average.
    EXPECT_LE(worst, 10) << "sigma " << sigma;
    EXPECT_LT(total / ours.pixels.size(), 1.0) << "sigma " << sigma;
    // Far from the edge and the dot, flat stays flat.
    EXPECT_EQ(ours.pixels[(10 * pic.width + 200) * 3 + 1], 220);
  }
}

TEST(BoxBlur, BlackRowsAndEdgesBehaveAsTheRestOfThePicture) {
  // A picture with black rows above and below: the skipped rows must give the
  // same result as blurring them like any other row.
  Rgb pic;
  pic.width = 50;
  pic.height = 40;
  pic.pixels.assign(size_t{50} * 40 * 3, 0);
  for (int y = 15; y < 25; ++y)
    for (int x = 0; x < 50; ++x) pic.pixels[at(x, y, 50)] = static_cast<uint8_t>(x * 5);
  Rgb blurred = pic;
  box_gaussian_blur(blurred, 3);
  // Separable and symmetric: blurring the transposed picture gives the
  // transposed result, which exercises the other pass on the black part.
  Rgb t;
  t.width = 40;
  t.height = 50;
  t.pixels.resize(pic.pixels.size());
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x)
      for (int c = 0; c < 3; ++c) t.pixels[at(y, x, 40) + c] = pic.pixels[at(x, y, 50) + c];
  box_gaussian_blur(t, 3);
  int worst = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x)
      worst = std::max(worst, std::abs(blurred.pixels[at(x, y, 50)] - t.pixels[at(y, x, 40)]));
  EXPECT_LE(worst, 1);                           // rounding order differs between the two
  EXPECT_GT(blurred.pixels[at(25, 10, 50)], 0);  // the light reached the black rows
}

}  // namespace
}  // namespace orv::effects
