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

Rgba load_logo(const std::string& path, int height);
Rgba spin_frame(const Rgba& src, double degrees, int width, int height);
PictureSize picture_size(const std::string& path);
Rgba load_picture(const std::string& path, const PictureFit& fit, PictureSize* source = nullptr);

}  // namespace orv::images::vipsmod
