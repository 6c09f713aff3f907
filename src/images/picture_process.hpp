#pragma once
// Decoding a content picture (PNG, JPEG, BMP, ICO or a PDF's first page)
// where the UI cannot be made to wait on it, within a time budget.
//
// picture_process_posix.cpp runs the helper program orvanta-picture, one
// process per picture, with a cap on its address space: a decode that runs
// past its budget is abandoned by ending the process (a PDF page is rendered
// by poppler in one call that nothing can interrupt), and whatever the
// decode allocated goes back to the system with it. picture_process_win32.cpp
// decodes in this process (Windows' libvips reads no PDF, the costly case).
//
// Blocking: call it from a worker thread, never from the UI thread.
#include <atomic>
#include <chrono>
#include <string>

#include "images/picture.hpp"

namespace orv::images {

struct DecodeOutcome {
  enum class Kind { Decoded, Failed, Unsupported };
  Kind kind = Kind::Failed;
  Rgba picture;
  PictureSize source;  // the stored size, when decoded
  std::string error;   // the failure's description
};

struct DecodeBudget {
  std::chrono::milliseconds time{5000};
  // The helper's whole address space (libvips and its libraries take about
  // 300 MB of it before the first pixel).
  std::uint64_t address_space = std::uint64_t{1} << 30;
};

// Never throws: every failure is an outcome. `stop` set meanwhile abandons
// the decode as soon as it is seen (within about 50 ms).
DecodeOutcome decode_picture_apart(const std::string& path, const PictureFit& fit, const DecodeBudget& budget,
                                   const std::atomic<bool>& stop);

}  // namespace orv::images
