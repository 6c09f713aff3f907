#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "images/engine.hpp"
#include "util/app_paths.hpp"
#include "util/error.hpp"

namespace orv::images {
namespace {

constexpr const char* kModuleName = "liborvanta-images.so";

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
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      errors += std::string(dlerror()) + "; ";
      continue;
    }
    using Factory = Engine* (*)();
    auto factory = reinterpret_cast<Factory>(dlsym(handle, "orvanta_images_engine"));
    if (factory) {
      if (Engine* e = factory()) return e;
    }
    errors += path.string() + ": no engine; ";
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
