/*
 * Builds test images by running convert; a failing command is recorded as a non-fatal test failure
 * with its stderr, and the path is returned either way.
 */
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include "support/process.hpp"

namespace orv::test {

std::string halves_picture(const TempDir& dir, const std::string& name, int w, int h) {
  std::string path = (dir / name).string();
  // Corners are inclusive: for 5 x 4 the blue rectangle runs from 2,0 to 4,3, leaving two red
  // columns.
  RunResult r =
      run({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:#ff0000", "-fill", "#0000ff", "-draw",
           "rectangle " + std::to_string(w / 2) + ",0 " + std::to_string(w - 1) + "," + std::to_string(h - 1), path});
  EXPECT_EQ(r.status, 0) << r.err;
  return path;
}

std::string plain_picture(const TempDir& dir, const std::string& name, int w, int h, const std::string& colour) {
  std::string path = (dir / name).string();
  RunResult r = run({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:" + colour, path});
  EXPECT_EQ(r.status, 0) << r.err;
  return path;
}

}  // namespace orv::test
