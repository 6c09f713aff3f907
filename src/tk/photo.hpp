#pragma once
// A Tk photo image owned by C++: created empty, filled from 8-bit RGBA rows,
// deleted with the handle. Tk copies the pixels, so the source buffer can go
// as soon as put() returns.
#include <cstdint>

#include "images/picture.hpp"
#include "tk/interp.hpp"

namespace tk {

class Photo {
 public:
  explicit Photo(Interp& tk);
  ~Photo();
  Photo(const Photo&) = delete;
  Photo& operator=(const Photo&) = delete;

  const Obj& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Replaces the whole picture. rgba holds height rows of stride bytes, each
  // width pixels of R, G, B, A. Throws TclError when Tk refuses (out of memory).
  void put(const uint8_t* rgba, int width, int height, int stride);
  // The same for a whole picture.
  void put(const orv::images::Rgba& picture) {
    put(picture.pixels.data(), picture.width, picture.height, picture.width * 4);
  }

 private:
  Interp& tk_;
  Obj name_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace tk
