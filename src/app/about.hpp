#pragma once
// The About window: a banded dialog in the About colours, over `parent`.
#include <string>

#include "tk/interp.hpp"

namespace orv {

void show_about(tk::Interp& tk, const std::string& parent);

}  // namespace orv
