#include <windows.h>

#include "util/terminal.hpp"

namespace orv {

// The program is built for the GUI subsystem: it has a console only when it
// attached to the one it was started from.
bool has_terminal() { return GetConsoleWindow() != nullptr; }

}  // namespace orv
