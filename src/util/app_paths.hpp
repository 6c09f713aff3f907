#pragma once
// Where the program lives. The application directory is the directory of the
// executable itself (found through the system, not argv[0]), so a program
// started from anywhere finds the settings file beside it. Paths are UTF-8
// inside the program; the platform file converts at the system's calls.
#include <filesystem>

namespace orv {

std::filesystem::path executable_dir();

// get_app_dir: the absolute application directory.
std::filesystem::path get_app_dir();

}  // namespace orv
