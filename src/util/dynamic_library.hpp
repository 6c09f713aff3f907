#pragma once
// Opening a module at run time (dlopen, LoadLibraryW) and finding a symbol in
// it: dynamic_library_posix.cpp, dynamic_library_win32.cpp. A module once
// opened stays loaded for the life of the process.
#include <filesystem>
#include <string>

namespace orv {

// The module's handle, or nullptr with the system's reason in `error`.
void* open_library(const std::filesystem::path& path, std::string& error);

// The address of `name` in the module, or nullptr.
void* find_symbol(void* library, const char* name);

}  // namespace orv
