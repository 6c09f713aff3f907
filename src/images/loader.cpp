#include <mutex>

#include "images/engine.hpp"
#include "util/error.hpp"
#include "util/module.hpp"

namespace orv::images {
namespace {

// The module's file name on this platform, given by the build.
constexpr const char* kModuleName = ORVANTA_IMAGES_MODULE;

Engine* open_engine() {
  using Factory = Engine* (*)();
  auto factory = reinterpret_cast<Factory>(open_module_symbol(kModuleName, "orvanta_images_engine", "image support"));
  if (Engine* e = factory()) return e;
  throw Error(std::string("image support is not available (") + kModuleName + ": no engine)");
}

}  // namespace

Engine& engine() {
  // The module stays loaded for the life of the process.
  static std::mutex opening;
  static Engine* instance = nullptr;
  std::lock_guard lock(opening);
  if (!instance) instance = open_engine();
  return *instance;
}

}  // namespace orv::images
