#pragma once
// The pixel rules of the effects that need no image library: the colour-blend
// overlay, the colour enhancement applied to the blurred background, and the
// first two steps of hex_to_rgb (its own colour table and hex parsing; asking
// the toolkit is the caller's step). Plain functions over plain values.
#include <optional>
#include <string>
#include <vector>

#include "effects/blend_mode.hpp"
#include "images/picture.hpp"

namespace orv::effects {

// The overlay above the text: W x H, fully transparent, painted by `mode`:
//   "gradient"   vertical stripes from c1 (left) towards c2, alpha 120
//   "overlay"    per-channel mean of c1 and c2 rounded down, alpha 100
//   "multiply"   c1, alpha 80
//   "screen"     c2, alpha 70
//   "soft_light" c1, alpha 60
// A mode outside the set (nullopt) leaves it fully transparent. Painting
// replaces pixels. A non-positive W or H gives an empty picture.
images::Rgba colour_blend_overlay(int width, int height, std::optional<BlendMode> mode, images::Rgb8 c1,
                                  images::Rgb8 c2);

// max(1, W / 150): 12 pixels on a screen 1920 wide.
int gradient_stripe_width(int width);

struct Stripe {
  int x = 0;      // first column
  int width = 0;  // columns up to the next stripe's start; the last one reaches the right edge
  images::Rgb8 colour;
};

// The stripes of the "gradient" mode, left to right. Stripe starts are
// 0, w, 2w, ... below W; each channel is c1 + (c2 - c1) * (x / W) truncated,
// so the first stripe is exactly c1 and the last stops short of c2.
std::vector<Stripe> gradient_stripes(int width, images::Rgb8 c1, images::Rgb8 c2);

// Colour enhancement by factor f: g = 0.299 R + 0.587 G + 0.114 B, and each
// channel c becomes g + f * (c - g), rounded and clamped to 0..255. The factor
// 1.0 leaves a colour unchanged, 0 gives its grey. The backgrounds apply the
// same rule per pixel in fixed point (backgrounds.cpp); this exact form is the
// reference they are checked against.
images::Rgb8 enhance_colour(images::Rgb8 c, double f);

// The colour a string names by hex_to_rgb's own rules: one of its 14 names
// (black, white, red, green, blue, yellow, cyan, magenta, gray, grey, orange,
// purple, pink, brown), looked up in lower case; else, without all its leading
// '#', exactly six hex digits of either case. nullopt for anything else, which
// the caller then hands to the toolkit.
std::optional<images::Rgb8> parse_colour_table_or_hex(const std::string& colour);

}  // namespace orv::effects
