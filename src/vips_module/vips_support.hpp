#pragma once
// libvips inside the picture module: started once, on the thread that first
// needs a picture, and its failures turned into orv::Error.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include <vips/vips8>

#include "util/error.hpp"

namespace orv::images::vipsmod {

// Starts libvips the first time it is called, on the calling thread (the UI
// thread). Throws orv::Error when libvips cannot start.
void start_vips();

// libvips' error buffer and the decoders' messages (which libvips passes on
// as warnings) as one line, joined by "; "; clears both so that the next
// failure reports only itself.
std::string take_vips_error();
// Forgets what earlier steps left in the error buffer and the messages.
void clear_vips_error();

// The lock every libvips call in this process runs under (images/engine.hpp).
std::recursive_mutex& vips_lock();

// Runs f under the lock; a libvips failure inside becomes
// orv::Error("<context>: <libvips text>").
template <class F>
auto guarded(const std::string& context, F&& f) -> decltype(f()) {
  std::lock_guard lock(vips_lock());
  clear_vips_error();
  try {
    return f();
  } catch (const vips::VError&) {
    throw Error(context + ": " + take_vips_error());
  }
}

// Computes an 8-bit image and returns its pixels, rows packed top to bottom.
std::vector<uint8_t> pixels_of(const vips::VImage& img);

// The bicubic interpolator, made once.
VipsInterpolate* bicubic();

}  // namespace orv::images::vipsmod
