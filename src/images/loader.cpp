#include <filesystem>
#include <string>
#include <vector>

#include "images/engine.hpp"
#include "util/app_paths.hpp"
#include "util/dynamic_library.hpp"
#include "util/path_text.hpp"
#include "util/error.hpp"

namespace orv::images {
namespace {

// The module's file name on this platform, given by the build.
constexpr const char* kModuleName = ORVANTA_IMAGES_MODULE;

// Beside the program first, then where an installation puts it, then the
// build tree (tests run a copy of the program from a temporary directory).
std::vector<std::filesystem::path> candidates() {
  std::filesystem::path exe_dir = executable_dir();
  return {exe_dir / kModuleName, exe_dir / ".." / "lib" / "orvanta" / kModuleName,
          std::filesystem::path(ORVANTA_INSTALL_LIBDIR) / kModuleName,
          std::filesystem::path(ORVANTA_BUILD_LIBDIR) / kModuleName};
}

Engine* open_engine() {
  std::string errors;
  for (const auto& path : candidates()) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    std::string error;
    void* handle = open_library(path, error);
    if (!handle) {
      errors += error + "; ";
      continue;
    }
    using Factory = Engine* (*)();
    auto factory = reinterpret_cast<Factory>(find_symbol(handle, "orvanta_images_engine"));
    if (factory) {
      if (Engine* e = factory()) return e;
    }
    errors += utf8_of(path) + ": no engine; ";
  }
  throw Error("image support is not available (" + (errors.empty() ? std::string(kModuleName) + " not found" : errors) + ")");
}

}  // namespace

Engine& engine() {
  // The module stays loaded for the life of the process.
  static Engine* instance = nullptr;
  if (!instance) instance = open_engine();
  return *instance;
}

}  // namespace orv::images
