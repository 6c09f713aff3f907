#pragma once
// The picture work: the logo (libvips) and its spin frames. It lives in a
// module (liborvanta-images.so, orvanta-images.dll) that is opened the first time a logo is
// needed, so that start-up pays neither for loading libvips nor for
// initialising it.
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

  // Content pictures: the same formats and limits as a logo, and PDF files,
  // of which the first page is the picture (its size at 72 dpi). Where the
  // library has no PDF loader a PDF is a failure that says so.
  // The picture's stored size, from the file's header.
  virtual PictureSize picture_size(const std::string& path) = 0;
  // The picture scaled as `fit` says (Lanczos).
  virtual Rgba load_picture(const std::string& path, const PictureFit& fit) = 0;
};

// The engine, loaded on first use. Throws orv::Error when the module cannot be
// opened. UI thread only.
Engine& engine();

}  // namespace orv::images

// The module's one exported symbol.
extern "C" orv::images::Engine* orvanta_images_engine();
