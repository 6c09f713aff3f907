#include "vips_module/vips_support.hpp"

#include <glib.h>

#include <cstring>
#include <memory>

#include "util/allocator.hpp"

namespace orv::images::vipsmod {
namespace {

// libvips reports the same failures as warnings on stderr, line by line for a
// damaged file; they reach the user as exceptions instead.
void drop_warning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

void start_vips() {
  static bool started = false;
  if (started) return;
  if (VIPS_INIT("orvanta")) throw Error("cannot start libvips: " + take_vips_error());
  // Every pipeline here is used once, over memory the caller frees right
  // after: a cache would only hold stale inputs.
  vips_cache_set_max(0);
  // The pictures are small and the UI shares the machine: on two cores a
  // second worker made none of bench/pictures.cpp faster, and one worker
  // leaves a core to the UI and the X server.
  vips_concurrency_set(1);
  // A logo allocates a few megabytes while it is decoded and scaled (also in
  // programs other than the ticker, such as the benchmarks).
  keep_freed_memory_for_reuse();
  g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, drop_warning, nullptr);
  started = true;
}

std::string take_vips_error() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  std::string joined;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    if (!line.empty()) joined += (joined.empty() ? "" : "; ") + line;
    start = end + 1;
  }
  return joined.empty() ? "unknown libvips failure" : joined;
}

std::vector<uint8_t> pixels_of(const vips::VImage& img) {
  size_t size = 0;
  std::unique_ptr<void, decltype(&g_free)> data(img.write_to_memory(&size), g_free);
  const auto* bytes = static_cast<const uint8_t*>(data.get());
  return std::vector<uint8_t>(bytes, bytes + size);
}

VipsInterpolate* bicubic() {
  static vips::VInterpolate interpolate = vips::VInterpolate::new_from_name("bicubic");
  return interpolate.get_interpolate();
}

}  // namespace orv::images::vipsmod
