/*
 * Points Tcl and Tk at the script folders under the executable's lib, each independently of the
 * other.
 */
#include <system_error>

#include "tk/script_library.hpp"
#include "util/app_paths.hpp"
#include "util/path_text.hpp"

namespace tk {

void point_to_script_libraries(Tcl_Interp* interp) {
  const std::filesystem::path lib = orv::executable_dir() / "lib";
  std::error_code ec;
  // Tcl's names are UTF-8, with forward slashes.
  auto set_if_there = [&](const char* var, const char* folder) {
    const std::filesystem::path dir = lib / folder;
    // A missing folder or a failed check leaves the variable as it was; passing ec keeps the check
    // from throwing.
    if (!std::filesystem::is_directory(dir, ec)) return;
    std::string text = orv::utf8_of(dir);
    for (char& c : text)
      if (c == '\\') c = '/';
    Tcl_SetVar2(interp, var, nullptr, text.c_str(), TCL_GLOBAL_ONLY);
  };
  set_if_there("tcl_library", "tcl8.6");
  set_if_there("tk_library", "tk8.6");
}

}  // namespace tk
