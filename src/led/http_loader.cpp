#include <string>

#include "led/http_poster.hpp"
#include "util/error.hpp"
#include "util/module.hpp"

namespace orv::led {
namespace {

// The module's file name on this platform, given by the build.
constexpr const char* kModuleName = ORVANTA_HTTP_MODULE;

using Factory = HttpPoster* (*)();

// The module is opened once, by the first poster; a failure is remembered,
// so a display that fails over to the raw line does not retry it every tick.
struct Module {
  Factory factory = nullptr;
  std::string error;
};

const Module& module() {
  static const Module loaded = [] {
    Module m;
    try {
      m.factory = reinterpret_cast<Factory>(open_module_symbol(kModuleName, "orvanta_http_poster", "the HTTP client"));
    } catch (const std::exception& e) {
      m.error = e.what();
    }
    return m;
  }();
  return loaded;
}

}  // namespace

std::unique_ptr<HttpPoster> make_http_poster() {
  const Module& m = module();
  if (!m.factory) throw Error(m.error);
  std::unique_ptr<HttpPoster> poster(m.factory());
  if (!poster) throw Error("the HTTP client is not available (libcurl could not be initialised)");
  return poster;
}

bool http_client_present() { return module_present(kModuleName); }

}  // namespace orv::led
