// The blurred background (capture, margin, blur, frost, tint, enhancement)
// and the noise background that replaces it without a capture.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "effects/backgrounds.hpp"
#include "effects/box_blur.hpp"
#include "effects/pictures.hpp"
#include "images/noise.hpp"
#include "picture_files.hpp"
#include "util/error.hpp"

namespace orv::images {
namespace {

using namespace testing_files;

// What one capture colour becomes away from the edges: white at alpha 8 and
// the tint at alpha 5 over it, then enhancement by 1.3 and by 1.2.
Pixel expected_colour(Pixel c, Rgb8 tint) {
  auto layer = [](int v, int colour, double alpha) {
    return static_cast<int>(std::lround(v * (1 - alpha / 255) + colour * alpha / 255));
  };
  Rgb8 v{layer(layer(c.r, 255, 8), tint.r, 5), layer(layer(c.g, 255, 8), tint.g, 5),
         layer(layer(c.b, 255, 8), tint.b, 5)};
  v = effects::enhance_colour(effects::enhance_colour(v, 1.3), 1.2);
  return {v.r, v.g, v.b, 255};
}

bool all_opaque(const Rgba& img) {
  for (size_t i = 3; i < img.pixels.size(); i += 4) {
    if (img.pixels[i] != 255) return false;
  }
  return true;
}

// ---- blurred background ------------------------------------------------------------

struct UniformCase {
  Pixel capture;
  Rgb8 tint;
  int radius;
};

class UniformCapture : public ::testing::TestWithParam<UniformCase> {};

TEST_P(UniformCapture, InteriorFollowsFrostTintAndEnhancement) {
  const UniformCase& c = GetParam();
  // Tall enough that the middle row is beyond the reach of the widest blur here.
  const Rgb capture = rgb_painted(400, 200, [&](int, int) { return c.capture; });
  const Rgba bg = effects::blurred_background(capture, c.radius, c.tint);
  ASSERT_EQ(bg.width, 400);
  ASSERT_EQ(bg.height, 200);
  EXPECT_TRUE(all_opaque(bg));
  const Pixel want = expected_colour(c.capture, c.tint);
  for (auto [x, y] : {std::pair{200, 100}, {150, 90}, {250, 110}}) {
    EXPECT_LE(distance(pixel(bg, x, y), want), 2) << pixel(bg, x, y) << " want " << want;
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, UniformCapture,
                         ::testing::ValuesIn(std::vector<UniformCase>{
                             {{100, 150, 200, 255}, {26, 26, 46}, 5},
                             {{100, 150, 200, 255}, {26, 26, 46}, 20},
                             {{255, 0, 0, 255}, {255, 255, 255}, 1},
                             {{0, 0, 0, 255}, {255, 128, 0}, 5},
                             {{128, 128, 128, 255}, {128, 128, 128}, 0},
                             {{250, 200, 40, 255}, {0, 0, 0}, 3},
                         }));

TEST(BlurredBackground, EnhancesEachPixelOnItsOwn) {
  // Without blur, six stripes of different colours each follow the rule.
  const std::vector<Pixel> colours{{255, 0, 0},  {100, 150, 200}, {250, 250, 240},
                                   {10, 20, 30}, {128, 128, 128}, {250, 200, 40}};
  const Rgb capture = rgb_painted(240, 60, [&](int x, int) { return colours[x / 40]; });
  const Rgb8 tint{26, 26, 46};
  const Rgba bg = effects::blurred_background(capture, 0, tint);
  for (size_t i = 0; i < colours.size(); ++i) {
    const Pixel got = pixel(bg, static_cast<int>(i) * 40 + 20, 30);
    EXPECT_LE(distance(got, expected_colour(colours[i], tint)), 2) << i << ": " << got;
  }
}

TEST(BlurredBackground, MarginDarkensTheEdges) {
  const Rgb capture = rgb_painted(400, 60, [](int, int) { return Pixel{200, 200, 200}; });
  const Rgba bg = effects::blurred_background(capture, 5, {0, 0, 0});
  const int middle = pixel(bg, 200, 30).r;
  EXPECT_NEAR(middle, expected_colour({200, 200, 200}, {0, 0, 0}).r, 2);
  // An edge pixel averages its own colour with the black margin: about half.
  for (auto [x, y] : {std::pair{200, 0}, {200, 59}, {0, 30}, {399, 30}}) {
    const int edge = pixel(bg, x, y).r;
    EXPECT_LT(edge, middle * 2 / 3) << x << ", " << y;
    EXPECT_GT(edge, middle / 4) << x << ", " << y;
  }
  // The corner gets the margin from two sides.
  EXPECT_LT(pixel(bg, 0, 0).r, pixel(bg, 0, 30).r);
  // Darkening fades towards the middle.
  EXPECT_LT(pixel(bg, 200, 2).r, pixel(bg, 200, 8).r);
}

TEST(BlurredBackground, RadiusZeroOrLessMeansNoBlur) {
  // A sharp edge between two colours, and the capture's own edges, stay sharp.
  const Rgb capture = rgb_painted(100, 40, [](int x, int) { return x < 50 ? Pixel{0, 0, 0} : Pixel{200, 200, 200}; });
  for (int radius : {0, -3}) {
    const Rgba bg = effects::blurred_background(capture, radius, {0, 0, 0});
    EXPECT_EQ(pixel(bg, 49, 20), pixel(bg, 0, 20)) << radius;
    EXPECT_EQ(pixel(bg, 50, 20), pixel(bg, 99, 0)) << radius;
    EXPECT_EQ(pixel(bg, 50, 20), pixel(bg, 70, 20)) << radius;
  }
}

TEST(BlurredBackground, HugeRadiusFinishesAndIsBounded) {
  // A hand-edited settings file may say 500: the blur stops growing at 100.
  const Rgb capture = rgb_painted(300, 60, [](int x, int y) { return Pixel{x % 256, y * 4, 90}; });
  const Rgba at_500 = effects::blurred_background(capture, 500, {20, 20, 20});
  const Rgba at_100 = effects::blurred_background(capture, 100, {20, 20, 20});
  EXPECT_EQ(at_500.pixels, at_100.pixels);
  EXPECT_TRUE(all_opaque(at_500));
}

TEST(BlurredBackground, RefusesACaptureThatDoesNotMatchItsSize) {
  Rgb capture = rgb_painted(100, 40, [](int, int) { return Pixel{1, 2, 3}; });
  capture.pixels.pop_back();
  EXPECT_THROW(effects::blurred_background(capture, 5, {0, 0, 0}), Error);
  EXPECT_THROW(effects::blurred_background(Rgb{}, 5, {0, 0, 0}), Error);
}

// ---- noise before the blur -----------------------------------------------------------

TEST(NoiseBlocks, EachBlockIsOneShadeWithin20OfTheColour) {
  const Rgb8 bg{100, 50, 200};
  const Rgb img = noise_blocks(95, 47, bg, 7);  // blocks cut at both edges
  ASSERT_EQ(img.pixels.size(), 95u * 47 * 3);
  std::set<int> shades;
  for (int y = 0; y < 47; ++y) {
    for (int x = 0; x < 95; ++x) {
      const Pixel p = pixel(img, x, y);
      const int n = p.r - bg.r;
      ASSERT_GE(n, -20);
      ASSERT_LE(n, 20);
      ASSERT_EQ(p.g - bg.g, n);
      ASSERT_EQ(p.b - bg.b, n);
      ASSERT_EQ(p, pixel(img, x / 10 * 10, y / 10 * 10)) << x << ", " << y;  // same as its block's corner
      shades.insert(n);
    }
  }
  EXPECT_GT(shades.size(), 15u);
}

TEST(NoiseBlocks, DrawsRowsOfBlocksFromTheTopLeftToRight) {
  // 25 x 13: three blocks across (the last 5 wide), two down (the last 3 high).
  const Rgb8 bg{128, 128, 128};
  const Rgb img = noise_blocks(25, 13, bg, 42);
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<int> draw(-20, 20);
  for (auto [bx, by] : {std::pair{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}) {
    const int n = draw(rng);
    EXPECT_EQ(pixel(img, bx * 10, by * 10).r, 128 + n) << bx << ", " << by;
    EXPECT_EQ(pixel(img, std::min(bx * 10 + 9, 24), std::min(by * 10 + 9, 12)).r, 128 + n) << bx << ", " << by;
  }
}

TEST(NoiseBlocks, CoversBothEndsOfTheRangeAndClamps) {
  const Rgb img = noise_blocks(400, 300, {5, 128, 250}, 3);  // 1200 blocks
  int lowest = 255, highest = -255;
  for (int y = 0; y < 300; y += 10) {
    for (int x = 0; x < 400; x += 10) {
      const Pixel p = pixel(img, x, y);
      lowest = std::min(lowest, p.g - 128);
      highest = std::max(highest, p.g - 128);
      EXPECT_GE(p.r, 0);
      EXPECT_LE(p.b, 255);
      if (p.g < 128 - 5) {
        EXPECT_EQ(p.r, 0);  // 5 + n below zero
      }
      if (p.g > 128 + 5) {
        EXPECT_EQ(p.b, 255);  // 250 + n above 255
      }
    }
  }
  EXPECT_EQ(lowest, -20);
  EXPECT_EQ(highest, 20);
}

// ---- noise background -------------------------------------------------------------------

TEST(NoiseBackground, WithoutBlurIsTheNoiseUnderFrost) {
  const Rgb8 bg{30, 60, 90};
  const Rgba out = effects::noise_background(120, 40, 0, bg, 99);
  ASSERT_EQ(out.width, 120);
  ASSERT_EQ(out.height, 40);
  EXPECT_TRUE(all_opaque(out));
  // The picture is the window at (50, 50) of the noise, white at alpha 30 on top.
  const Rgb noise = noise_blocks(220, 140, bg, 99);
  auto frost = [](int v) { return static_cast<int>(std::lround(v * (225.0 / 255) + 30)); };
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      const Pixel n = pixel(noise, x + 50, y + 50);
      ASSERT_EQ(pixel(out, x, y), (Pixel{frost(n.r), frost(n.g), frost(n.b), 255})) << x << ", " << y;
    }
  }
}

TEST(NoiseBackground, SameSeedSamePicture) {
  const Rgba a = effects::noise_background(300, 60, 5, {26, 26, 46}, 1234);
  const Rgba b = effects::noise_background(300, 60, 5, {26, 26, 46}, 1234);
  const Rgba c = effects::noise_background(300, 60, 5, {26, 26, 46}, 1235);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_NE(a.pixels, c.pixels);
}

TEST(NoiseBackground, BlurSmoothsTheBlocks) {
  // Squared steps between neighbours: a step of 12 counts 144, the same rise
  // spread over ten pixels about 14.
  auto roughness = [](const Rgba& img) {
    long sum = 0;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 1; x < img.width; ++x) {
        const int step = pixel(img, x, y).r - pixel(img, x - 1, y).r;
        sum += long{step} * step;
      }
    }
    return sum;
  };
  const Rgba sharp = effects::noise_background(300, 60, 0, {128, 128, 128}, 5);
  const Rgba soft = effects::noise_background(300, 60, 5, {128, 128, 128}, 5);
  EXPECT_LT(roughness(soft) * 3, roughness(sharp));
  EXPECT_TRUE(all_opaque(soft));
  // Blurred noise stays around the frosted colour: 128 * 225 / 255 + 30 = 143.
  EXPECT_NEAR(pixel(soft, 150, 30).r, 143, 12);
}

class NoiseBlur : public ::testing::TestWithParam<int> {};

TEST_P(NoiseBlur, IsTheWindowOfTheWholeBlurredNoise) {
  // Only as much margin as the kernel reaches is blurred; the result must be
  // that of blurring the whole (W + 100) x (H + 100) picture.
  const int radius = GetParam();
  const Rgb8 bg{90, 120, 150};
  const Rgba out = effects::noise_background(200, 30, radius, bg, 77);
  Rgb whole = noise_blocks(300, 130, bg, 77);
  effects::box_gaussian_blur(whole, radius);
  const uint8_t* whole_px = whole.pixels.data();
  auto frost = [](int v) { return static_cast<int>(std::lround(v * (225.0 / 255) + 30)); };
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 200; ++x) {
      const uint8_t* p = whole_px + ptrdiff_t{(y + 50) * 300 + x + 50} * 3;
      ASSERT_EQ(pixel(out, x, y), (Pixel{frost(p[0]), frost(p[1]), frost(p[2]), 255})) << x << ", " << y;
    }
  }
}

// Blurs reaching 8, 58 and 118 pixels: inside the margin and beyond it.
INSTANTIATE_TEST_SUITE_P(Radii, NoiseBlur, ::testing::Values(3, 20, 40));

TEST(NoiseBackground, RefusesSizesOutOfBounds) {
  for (auto [w, h] : {std::pair{0, 60}, {1920, 0}, {-1, 60}, {100000, 60}, {16000, 16000}}) {
    EXPECT_THROW(effects::noise_background(w, h, 5, {0, 0, 0}, 1), Error) << w << " x " << h;
  }
}

}  // namespace
}  // namespace orv::images
