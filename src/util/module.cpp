/*
 * Looks for a module file in a fixed list of places, in order, and opens it to fetch one symbol.
 * The file search stops at the first path that exists, but opening moves on when a library fails
 * to load or lacks the symbol, so the two can settle on different files.
 */
#include "util/module.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "util/app_paths.hpp"
#include "util/dynamic_library.hpp"
#include "util/error.hpp"
#include "util/path_text.hpp"

namespace orv {
namespace {

std::vector<std::filesystem::path> candidates(const char* file_name) {
  std::filesystem::path exe_dir = executable_dir();
  return {exe_dir / file_name, exe_dir / ".." / "lib" / "orvanta" / file_name,
          std::filesystem::path(ORVANTA_INSTALL_LIBDIR) / file_name,
          std::filesystem::path(ORVANTA_BUILD_LIBDIR) / file_name};
}

bool is_there(const std::filesystem::path& path) {
  // With an error_code, exists() reports failure instead of throwing; a path that cannot be
  // examined counts as absent.
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

bool module_present(const char* file_name) { return !find_module_file(file_name).empty(); }

std::filesystem::path find_module_file(const char* file_name) {
  for (const auto& path : candidates(file_name))
    if (is_there(path)) return path;
  return {};
}

void* open_module_symbol(const char* file_name, const char* symbol, const char* what) {
  std::string reasons;
  auto add = [&reasons](const std::string& reason) { reasons += (reasons.empty() ? "" : "; ") + reason; };
  for (const auto& path : candidates(file_name)) {
    if (!is_there(path)) continue;
    std::string error;
    void* handle = open_library(path, error);
    if (!handle) {
      add(error);
      continue;
    }
    if (void* found = find_symbol(handle, symbol)) return found;
    add(utf8_of(path) + ": no " + symbol);
  }
  // Still empty only if no candidate existed, since each one that failed has added its reason.
  if (reasons.empty()) add(std::string(file_name) + " not found");
  throw Error(std::string(what) + " is not available (" + reasons + ")");
}

}  // namespace orv
