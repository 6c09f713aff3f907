#include "tk/x11_errors.hpp"

#include <X11/Xlib.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "util/console.hpp"

namespace tk::x11 {
namespace {

std::mutex reported_mutex;
// (error code, major request, minor request) of the errors reported so far.
std::set<std::tuple<int, int, int>> reported;

// The request's name from Xlib's error database ("X_CreatePixmap"); requests
// of extensions by their codes.
std::string request_name(Display* d, int major, int minor) {
  if (major < 128) {
    char name[128] = "";
    XGetErrorDatabaseText(d, "XRequest", std::to_string(major).c_str(), "", name, sizeof name);
    if (name[0]) return name;
  }
  return "request " + std::to_string(major) + "." + std::to_string(minor);
}

// Runs inside Xlib: it must not make requests of its own.
int report(Display* d, XErrorEvent* e) {
  {
    std::lock_guard lock(reported_mutex);
    if (!reported.emplace(e->error_code, e->request_code, e->minor_code).second) return 0;
  }
  char text[256] = "";
  XGetErrorText(d, e->error_code, text, sizeof text);
  char resource[32];
  std::snprintf(resource, sizeof resource, "0x%lx", e->resourceid);
  orv::console_line(std::string("X error: ") + text + " in " + request_name(d, e->request_code, e->minor_code) +
                    ", resource " + resource);
  return 0;
}

}  // namespace

void report_unhandled_errors() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(report); });
}

}  // namespace tk::x11
