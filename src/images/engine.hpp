#pragma once
// The picture work: the logo (libvips), its spin frames and the two effect
// backgrounds. It lives in a module (liborvanta-images.so) that is
// opened the first time a picture is needed, so that start-up pays neither
// for loading libvips nor for initialising it.
//
// Every operation throws orv::Error with a short description on failure; it
// never ends the process and never allocates without bound for hostile input.
#include <cstdint>
#include <string>

#include "images/picture.hpp"

namespace orv::images {

class Engine {
 public:
  virtual ~Engine() = default;

  // Opens a PNG, JPEG, BMP or ICO file and scales it to exactly `height`
  // pixels high; the width is height * w / h truncated toward zero, and a
  // width of 0 is a failure. Lanczos resampling. Images without alpha become
  // fully opaque.
  // The format is recognised by signature, not by name; an icon gives its
  // largest image. Refused before decoding: files over 256 MiB, images over
  // 100 megapixels or whose decoder would hold over 256 MiB at once, and
  // logos that would come out wider than 16384 pixels.
  virtual Rgba load_logo(const std::string& path, int height) = 0;

  // One frame of the spin: `src` turned clockwise by `degrees` with bicubic
  // resampling, enlarged so that it holds the whole turned image, uncovered
  // corners transparent; then, when wider than w or taller than h, the w x h
  // rectangle at ((rw - w) / 2, (rh - h) / 2) (rounded down) is cut, parts
  // outside the turned image transparent.
  // The frame is always w x h: a turned picture smaller than that both ways
  // (a smaller logo placed during a spin) is centred in it the same way.
  virtual Rgba spin_frame(const Rgba& src, double degrees, int w, int h) = 0;

  // The blurred background from a capture of W x H: a 50-px black margin,
  // Gaussian blur of standard deviation `radius`, the crop back to W x H,
  // white at alpha 8 then `tint` at alpha 5 (source over), colour enhanced by
  // 1.3 and then by 1.2, fully opaque.
  // A radius of 0 or less means no blur; radii above 100 blur as 100.
  virtual Rgba blurred_background(const Rgb& capture, int radius, Rgb8 tint) = 0;

  // The noise background of W x H in `bg`: 10x10 blocks over (W+100) x (H+100),
  // each bg + n on every channel (n uniform in [-20, 20], drawn row by row
  // from `seed`), blurred with `radius`, cropped at (50, 50), then white at
  // alpha 30. Fully opaque.
  virtual Rgba noise_background(int width, int height, int radius, Rgb8 bg, uint64_t seed) = 0;
};

// The engine, loaded on first use. Throws orv::Error when the module cannot be
// opened. UI thread only.
Engine& engine();

}  // namespace orv::images

// The module's one exported symbol.
extern "C" orv::images::Engine* orvanta_images_engine();
