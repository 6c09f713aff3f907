#include "vips_module/vips_support.hpp"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "util/allocator.hpp"

namespace orv::images::vipsmod {
namespace {

// The decoders speak through libvips' warnings: for a damaged PNG libpng says
// what is wrong ("HDAT: CRC error", "IDAT: invalid distance too far back")
// as a warning, while the error buffer gets "libpng read error" or nothing at
// all. The warnings are never printed; the first few distinct ones are kept
// to complete the failure's text. They may come from libvips' worker threads.
std::mutex warnings_mutex;
std::vector<std::string> warnings;
constexpr size_t kMaxWarnings = 3;

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

void keep_warning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  if (!message) return;
  std::string text = trimmed(message);
  // libvips' own echo of a decoder failure, once per tile: the decoder's
  // line says it better.
  if (text.empty() || text.rfind("error in tile", 0) == 0) return;
  std::lock_guard<std::mutex> lock(warnings_mutex);
  if (warnings.size() < kMaxWarnings && std::find(warnings.begin(), warnings.end(), text) == warnings.end()) {
    warnings.push_back(std::move(text));
  }
}

}  // namespace

void start_vips() {
  // Once, whichever thread comes first (the content queue decodes its next
  // picture on a thread of its own); a failure lets the next call try again.
  static std::once_flag started;
  std::call_once(started, [] {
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
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, keep_warning, nullptr);
  });
}

std::recursive_mutex& vips_lock() {
  static std::recursive_mutex lock;
  return lock;
}

void clear_vips_error() {
  vips_error_clear();
  std::lock_guard<std::mutex> lock(warnings_mutex);
  warnings.clear();
}

std::string take_vips_error() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  std::string joined;
  auto add = [&](const std::string& line) {
    if (!line.empty() && joined.find(line) == std::string::npos) joined += (joined.empty() ? "" : "; ") + line;
  };
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    add(trimmed(text.substr(start, end - start)));
    start = end + 1;
  }
  {
    std::lock_guard<std::mutex> lock(warnings_mutex);
    for (const std::string& w : warnings) add(w);
    warnings.clear();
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
