#pragma once
// The picture operations behind the engine (see images/engine.hpp for what
// each one promises), and the limits that keep hostile input bounded.
#include <cstdint>
#include <string>

#include "images/picture.hpp"

namespace orv::images::vipsmod {

// Logo: a file larger than this is not read at all.
inline constexpr std::uintmax_t kMaxLogoFileBytes = std::uintmax_t{256} << 20;
// Logo: widest and tallest scaled logo. A strip is one screen wide; even a
// row of 8K screens is narrower.
inline constexpr int kMaxLogoSide = 16384;

// Spin frames and backgrounds: largest side and area accepted from callers.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t{32} << 20;

// Backgrounds: the black margin around the capture, and the largest blur.
inline constexpr int kBlurMargin = 50;
inline constexpr double kMaxBlurSigma = 100.0;
// The Gaussian's kernel ends where it falls below 5% of its peak (2.45
// sigma): close to a full Gaussian, at two thirds of the width a 1% cut-off
// would cost.
inline constexpr double kBlurMinAmplitude = 0.05;

Rgba load_logo(const std::string& path, int height);
Rgba spin_frame(const Rgba& src, double degrees, int width, int height);
Rgba blurred_background(const Rgb& capture, int radius, Rgb8 tint);
Rgba noise_background(int width, int height, int radius, Rgb8 bg, uint64_t seed);

}  // namespace orv::images::vipsmod
