#pragma once
// Pictures written for tests by ImageMagick (convert), in the format the
// file name's extension names.
#include <string>

#include "support/app_dir.hpp"

namespace orv::test {

// A picture w x h: the left half red, the right half blue (so a turn shows).
std::string halves_picture(const TempDir& dir, const std::string& name, int w, int h);

// A picture w x h of one colour.
std::string plain_picture(const TempDir& dir, const std::string& name, int w, int h, const std::string& colour);

}  // namespace orv::test
