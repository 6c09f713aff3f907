/*
 * Wraps dlopen and dlsym; RTLD_NOW makes an unresolved function fail at opening, with a reason,
 * not at a later call.
 */
#include <dlfcn.h>

#include "util/dynamic_library.hpp"

namespace orv {

void* open_library(const std::filesystem::path& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = dlerror();
  return handle;
}

void* find_symbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace orv
