#pragma once
// Parts of the program that live in modules of their own, opened the first
// time they are needed, so that start-up loads none of their libraries: the
// picture module (libvips) and the HTTP module (libcurl).
//
// A module is looked for beside the program, then where an installation puts
// it, then in the build tree (tests run a copy of the program from a
// temporary directory). An opened module stays loaded for the life of the
// process. The opening itself is the platform's (util/dynamic_library.hpp).

#include <filesystem>

namespace orv {

// The module file is there; nothing is loaded.
bool module_present(const char* file_name);

// Where the module file (or a helper program kept with the modules) is, by
// the same search; empty when none is there.
std::filesystem::path find_module_file(const char* file_name);

// Opens the module and returns its exported `symbol`. Throws orv::Error
// "{what} is not available ({reasons})" when no candidate opens or none
// exports it.
void* open_module_symbol(const char* file_name, const char* symbol, const char* what);

}  // namespace orv
