#pragma once
// The picture work: the logo (libvips) and its spin frames. It lives in a
// module (liborvanta-images.so, orvanta-images.dll) that is opened the first time a logo is
// needed, so that start-up pays neither for loading libvips nor for
// initialising it.
//
// Every operation throws orv::Error with a short description on failure; it
// never ends the process and never allocates without bound for hostile input.
//
// Threads. libvips keeps one error buffer for the whole process, and every
// call clears it. So every libvips call in this process runs under one lock,
// which it holds from clearing the buffer to taking its own message: a
// failure reports itself whole, whichever thread asked. In this process the
// logo is the only user on Linux (a saved logo decoded on a worker at start,
// the other placements and the spin frames on the UI thread); the
// content queue's pictures and PDF pages are decoded in a helper process of
// their own (images/picture_process.hpp), which has its own libvips, can be
// abandoned at its budget and gives its memory back when it ends. Where no
// helper process is built (Windows, whose libvips reads no PDF), the queue's
// decodes run on the queue's worker thread and take the same lock.
#include <cstdint>
#include <string>

#include "images/picture.hpp"
#include "util/error.hpp"

namespace orv::images {

// The file is of a kind this build cannot read at all (a PDF where libvips
// has no PDF loader): said once, not at every round.
class Unsupported : public Error {
 public:
  using Error::Error;
};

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
  // library has no PDF loader a PDF throws Unsupported.
  // The picture's stored size, from the file's header.
  virtual PictureSize picture_size(const std::string& path) = 0;
  // The picture scaled as `fit` says (Lanczos); `source`, when given, gets
  // the stored size.
  virtual Rgba load_picture(const std::string& path, const PictureFit& fit, PictureSize* source = nullptr) = 0;
};

// The engine, loaded on first use, from any thread. Throws orv::Error when
// the module cannot be opened (and tries again at the next call).
Engine& engine();

}  // namespace orv::images

// The module's one exported symbol.
extern "C" orv::images::Engine* orvanta_images_engine();
