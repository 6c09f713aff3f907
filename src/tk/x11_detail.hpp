#pragma once
// Xlib pieces shared by the focus, stacking and capture helpers. Internal to
// src/tk: it brings in the X11 headers.
#include <X11/Xlib.h>
#include <tk.h>

#include <optional>
#include <string>
#include <vector>

#include "tk/interp.hpp"

namespace tk::x11::detail {

// Guards a stretch of X calls: errors of `request` (-1: any) are recorded
// instead of reaching Xlib's default handler, which would end the process.
class ErrorTrap {
 public:
  ErrorTrap(Display* d, int request);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Whether an error was recorded, after the requests so far have reached the
  // server.
  bool failed();

 private:
  Display* d_;
  Tk_ErrorHandler handler_;
  bool failed_ = false;
};

// The root window of the main window's screen and the events already
// selected on it (a watch adds its own to them); no value before Tk has a
// main window or when the root cannot be read.
struct Root {
  Display* display = nullptr;
  Window window = 0;
  long selected = 0;  // the events selected on it so far
};
std::optional<Root> root_of(Interp& tk);

// The Tk window of `path`, or nullptr (with the interpreter's result left
// clean) when there is none.
Tk_Window tk_window(Interp& tk, const std::string& path);

// The children of `w`, bottom of the stack first; its parent into `parent`.
std::vector<Window> children_of(Display* d, Window w, Window* parent = nullptr);

// The child of the root that holds the Tk toplevel `path` (its wrapper, or a
// window manager's frame around it); 0 when it is not mapped.
Window stack_place_of(Interp& tk, Display* d, const std::string& path);

}  // namespace tk::x11::detail
