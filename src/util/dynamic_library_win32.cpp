#include <windows.h>

#include "util/dynamic_library.hpp"
#include "util/path_text.hpp"

namespace orv {

void* open_library(const std::filesystem::path& path, std::string& error) {
  // The module's own folder is searched for the DLLs it needs (libvips
  // beside it), besides the usual places.
  HMODULE m =
      LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!m) error = utf8_of(path) + ": cannot load (Windows error " + std::to_string(GetLastError()) + ")";
  return m;
}

void* find_symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace orv
