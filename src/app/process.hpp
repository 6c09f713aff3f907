#pragma once
// What the process sets up for itself before anything else runs; it differs
// between platforms (process_posix.cpp, process_win32.cpp).
namespace orv {

// X11: points the input method at an empty Compose table (nothing in the
// ticker takes free text, and parsing the locale's table costs Tk half of
// its start-up).
// Windows: the program is a GUI program, so it has no console of its own;
// started from a console, its lines go to that console (as UTF-8), and
// started otherwise they go nowhere without harm.
void prepare_process();

}  // namespace orv
