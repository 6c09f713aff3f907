#pragma once
// The Gaussian blur of the backgrounds, approximated by three successive box
// blurs in each direction (the boxes' widths chosen so that their combined
// variance is the Gaussian's). For the strip's pictures, a few hundred
// thousand pixels, this runs in a fraction of the time of a general
// convolution, and its cost does not grow with the radius.
#include <array>

#include "images/picture.hpp"

namespace orv::effects {

using images::Rgb;

// The three box widths (odd) for a standard deviation sigma > 0.
std::array<int, 3> gaussian_boxes(double sigma);

// How far the blur reaches: the sum of the boxes' half widths.
int blur_reach(double sigma);

// Blurs an 8-bit RGB picture in place; beyond its edges the picture counts as
// its edge pixels repeated. sigma <= 0 leaves it as it is.
void box_gaussian_blur(Rgb& picture, double sigma);

}  // namespace orv::effects
