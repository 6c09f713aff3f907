#pragma once
// The two pictures behind the strip, built in the core: plain loops over the
// pixels, so a strip with the blur on never loads the picture module.
//
// Both throw orv::Error for a size of 0 or beyond the picture limits
// (images/picture.hpp); neither allocates without bound.
#include <cstdint>

#include "images/picture.hpp"

namespace orv::effects {

// The black margin laid around the capture before blurring, and the largest
// blur.
inline constexpr int kBlurMargin = 50;
inline constexpr double kMaxBlurSigma = 100.0;

// The blurred background from a capture of W x H: a 50-px black margin,
// Gaussian blur of standard deviation `radius`, the crop back to W x H,
// white at alpha 8 then `tint` at alpha 5 (source over), colour enhanced by
// 1.3 and then by 1.2, fully opaque.
// A radius of 0 or less means no blur; radii above 100 blur as 100.
images::Rgba blurred_background(const images::Rgb& capture, int radius, images::Rgb8 tint);

// The noise background of W x H in `bg`: 10x10 blocks over (W+100) x (H+100),
// each bg + n on every channel (n uniform in [-20, 20], drawn row by row
// from `seed`), blurred with `radius`, cropped at (50, 50), then white at
// alpha 30. Fully opaque.
images::Rgba noise_background(int width, int height, int radius, images::Rgb8 bg, uint64_t seed);

}  // namespace orv::effects
