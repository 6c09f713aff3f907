#include <windows.h>

#include <cstdio>

#include "app/process.hpp"

namespace orv {
namespace {

// True when the standard handle already leads somewhere (a file or a pipe the
// caller gave us), which must be kept.
bool redirected(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void prepare_process() {
  const bool out = redirected(STD_OUTPUT_HANDLE);
  const bool err = redirected(STD_ERROR_HANDLE);
  // A GUI program gets no console. Started from one, write to it; double
  // clicked, there is none and the lines go nowhere.
  if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
  }
  // The lines are UTF-8.
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace orv
