#pragma once
// What the helper program orvanta-picture writes on its standard output for
// the program that ran it: a header of five 32-bit numbers in the machine's
// order (status, then width, height, stored width, stored height), then
// either width x height RGBA pixels (status 0) or the failure's text of
// `width` bytes (status 1: failed, 2: a kind of file this build cannot read).
#include <cstdint>

namespace orv::images::wire {

enum Status : int32_t { kDecoded = 0, kFailed = 1, kUnsupported = 2 };

struct Header {
  int32_t status;
  int32_t width;
  int32_t height;
  int32_t source_width;
  int32_t source_height;
};

// The failure's text is cut to this.
inline constexpr int32_t kMaxErrorBytes = 4096;

}  // namespace orv::images::wire
