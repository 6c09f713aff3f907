#pragma once
// X protocol errors that none of the toolkit's handlers takes (a foreign
// window that vanishes in the middle of a call, a server short of memory for
// a pixmap) would end the process through Xlib's default handler, losing
// everything since the start. Instead each distinct kind of error (error code
// and request) is reported once on the console, "X error: {description}", and
// the program goes on. A lost connection to the server (an I/O error) still
// ends the process: nothing can be drawn any more.
namespace tk::x11 {

// Installs the report as Xlib's error handler. It must run before Tk opens
// its display: Tk then keeps it as the handler it passes on to whatever its
// own handlers (Tk_CreateErrorHandler) do not take. Calling it again does
// nothing.
void report_unhandled_errors();

}  // namespace tk::x11
