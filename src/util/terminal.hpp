#pragma once
// Whether anyone reads the console: a program started from a desktop entry or
// a shortcut has no terminal to print to.
namespace orv {

// POSIX: standard error is a terminal. Windows: a console is attached.
bool has_terminal();

}  // namespace orv
