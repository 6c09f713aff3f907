/*
 * Asks isatty() about standard error; redirecting standard output alone changes nothing.
 */
#include <unistd.h>

#include "util/terminal.hpp"

namespace orv {

bool has_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace orv
