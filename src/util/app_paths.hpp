#pragma once
// Where the program lives. The application directory is the directory of the
// executable itself, found through /proc/self/exe, so a program started from
// anywhere finds the settings file beside it.
#include <filesystem>

namespace orv {

std::filesystem::path executable_dir();

// get_app_dir: the absolute application directory.
std::filesystem::path get_app_dir();

}  // namespace orv
