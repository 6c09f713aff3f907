#pragma once
// File-type patterns as the platform's file-open dialog needs them to match a
// name's extension in any case ("photo.png", "UPPER.PNG", "IMG_0001.Jpg").
// The Windows dialog matches in any case by itself; Tk's own dialog on X11
// matches with Tcl's glob, which heeds case, so each letter there becomes a
// bracket of its two cases.
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/questions.hpp"

namespace orv {

// "*.png" -> "*.[pP][nN][gG]": every ASCII letter as a glob bracket of its
// lower and upper case; everything else as it is.
std::string any_case_pattern(std::string_view pattern);

// The file types as the platform's dialog is given them (labels unchanged).
std::vector<FileType> dialog_file_types(const std::vector<FileType>& types);

}  // namespace orv
