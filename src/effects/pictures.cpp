/*
 * Computes colours and pixels for the effects purely from its arguments, keeping no state between
 * calls. The overlay is built by painting a single row in the chosen mode and copying it down the
 * picture; the gradient mode takes that row from a list of stripes, and the others use one flat
 * colour. Colour text is parsed and saturation adjusted by separate functions that don't depend on
 * the overlay.
 */
#include "effects/pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orv::effects {
namespace {

using images::Rgb8;
using images::Rgba;

struct NamedColour {
  std::string_view name;
  Rgb8 rgb;
};

// Names must be in lower case here, since the lookup lowers its input before comparing.
constexpr std::array<NamedColour, 14> kColourTable{{
    {"black", {0, 0, 0}},
    {"white", {255, 255, 255}},
    {"red", {255, 0, 0}},
    {"green", {0, 128, 0}},
    {"blue", {0, 0, 255}},
    {"yellow", {255, 255, 0}},
    {"cyan", {0, 255, 255}},
    {"magenta", {255, 0, 255}},
    {"gray", {128, 128, 128}},
    {"grey", {128, 128, 128}},
    {"orange", {255, 165, 0}},
    {"purple", {128, 0, 128}},
    {"pink", {255, 192, 203}},
    {"brown", {165, 42, 42}},
}};

constexpr uint8_t kGradientAlpha = 120;
constexpr uint8_t kOverlayAlpha = 100;
constexpr uint8_t kMultiplyAlpha = 80;
constexpr uint8_t kScreenAlpha = 70;
constexpr uint8_t kSoftLightAlpha = 60;

// Rgb8 can hold values beyond a byte. Clamping turns 300 into 255, where a bare cast would wrap it
// to 44.
uint8_t channel(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

void put(uint8_t* p, Rgb8 c, uint8_t alpha) {
  p[0] = channel(c.r);
  p[1] = channel(c.g);
  p[2] = channel(c.b);
  p[3] = alpha;
}

// Paints the first row, then copies it down: every row of the overlay is the same.
void fill_rows_from_first(Rgba& img) {
  const size_t row = static_cast<size_t>(img.width) * 4;
  for (int y = 1; y < img.height; ++y) std::memcpy(img.pixels.data() + y * row, img.pixels.data(), row);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A width of 1920 gives stripes of 12 pixels. Below 150 the division yields 0, and the minimum of
// 1 keeps the loop in gradient_stripes moving.
int gradient_stripe_width(int width) { return std::max(1, width / 150); }

std::vector<Stripe> gradient_stripes(int width, Rgb8 c1, Rgb8 c2) {
  std::vector<Stripe> stripes;
  if (width <= 0) return stripes;
  const int step = gradient_stripe_width(width);
  stripes.reserve(width / step + 1);
  for (int x = 0; x < width; x += step) {
    // The ratio is taken at the stripe's left edge, so the first stripe is exactly c1 and the last
    // falls just short of c2. At width 1920 the last begins at 1908, and a channel going from 0 to
    // 255 ends at 253.
    const double ratio = static_cast<double>(x) / width;
    auto mix = [ratio](int a, int b) { return static_cast<int>(a + (b - a) * ratio); };
    stripes.push_back({x, std::min(step, width - x), {mix(c1.r, c2.r), mix(c1.g, c2.g), mix(c1.b, c2.b)}});
  }
  // The last stripe reaches the right edge.
  stripes.back().width = width - stripes.back().x;
  return stripes;
}

Rgba colour_blend_overlay(int width, int height, std::optional<BlendMode> mode, Rgb8 c1, Rgb8 c2) {
  Rgba img;
  if (width <= 0 || height <= 0) return img;
  img.width = width;
  img.height = height;
  img.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  if (!mode) return img;  // a mode outside the set: stays fully transparent
  uint8_t* row = img.pixels.data();

  auto flat = [&](Rgb8 c, uint8_t alpha) {
    for (int x = 0; x < width; ++x) put(row + ptrdiff_t{x} * 4, c, alpha);
  };
  switch (*mode) {
    case BlendMode::gradient:
      for (const Stripe& s : gradient_stripes(width, c1, c2)) {
        for (int x = s.x; x < s.x + s.width; ++x) put(row + ptrdiff_t{x} * 4, s.colour, kGradientAlpha);
      }
      break;
    case BlendMode::overlay:
      // Channels are 0..255, so halving rounds down.
      flat({(c1.r + c2.r) / 2, (c1.g + c2.g) / 2, (c1.b + c2.b) / 2}, kOverlayAlpha);
      break;
    // These modes only choose a colour and an alpha; no arithmetic with the pixels underneath
    // happens here.
    case BlendMode::multiply: flat(c1, kMultiplyAlpha); break;
    case BlendMode::screen: flat(c2, kScreenAlpha); break;
    case BlendMode::soft_light: flat(c1, kSoftLightAlpha); break;
  }
  fill_rows_from_first(img);
  return img;
}

// Moves each channel away from or towards the colour's grey value: 0 gives grey, 1 leaves the
// colour alone, and more than 1 strengthens it. Pure red has grey 76.245, so a factor of 0.5 gives
// (166, 38, 38); at 1.5 green and blue fall below 0 and are clamped.
Rgb8 enhance_colour(Rgb8 c, double f) {
  const double grey = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  auto one = [&](int v) { return std::clamp(static_cast<int>(std::lround(grey + f * (v - grey))), 0, 255); };
  return {one(c.r), one(c.g), one(c.b)};
}

std::optional<Rgb8> parse_colour_table_or_hex(const std::string& colour) {
  std::string lower = colour;
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  for (const NamedColour& named : kColourTable) {
    if (named.name == lower) return named.rgb;
  }

  std::string_view hex = colour;
  while (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  // Leading # signs are optional, but exactly six digits must remain, so the short form #f80
  // yields nothing while #ff8000 gives (255, 128, 0).
  if (hex.size() != 6) return std::nullopt;
  int v[6];
  for (size_t i = 0; i < 6; ++i) {
    v[i] = hex_digit(hex[i]);
    if (v[i] < 0) return std::nullopt;
  }
  return Rgb8{v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

}  // namespace orv::effects
