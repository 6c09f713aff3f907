#include <windows.h>

#include <string>
#include <system_error>

#include "util/app_paths.hpp"

namespace orv {

std::filesystem::path executable_dir() {
  // The wide call: a folder named in any script works, whatever the code page.
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      std::error_code ec;
      return std::filesystem::current_path(ec);
    }
    if (n < buf.size()) {
      buf.resize(n);
      return std::filesystem::path(buf).parent_path();
    }
    buf.resize(buf.size() * 2);
  }
}

std::filesystem::path get_app_dir() { return std::filesystem::absolute(executable_dir()); }

}  // namespace orv
