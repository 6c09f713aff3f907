#pragma once
// Paths as UTF-8 text, and back: the program holds file names as UTF-8 (the
// settings file, Tcl, the console), while std::filesystem reads and writes a
// narrow string in the system's code page on Windows. These go through
// char8_t, which is UTF-8 everywhere. Header-only, for the picture module too.
#include <filesystem>
#include <string>
#include <string_view>

namespace orv {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string u = path.u8string();
  return std::string(u.begin(), u.end());
}

}  // namespace orv
