/*
 * Finds the program's folder by following the kernel's link to the running executable, with the
 * current directory as the fallback.
 */
#include "util/app_paths.hpp"

#include <system_error>

namespace orv {

std::filesystem::path executable_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

std::filesystem::path get_app_dir() { return std::filesystem::absolute(executable_dir()); }

}  // namespace orv
