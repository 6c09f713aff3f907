#pragma once
// Where Tcl and Tk find their script libraries (init.tcl, tk.tcl, ...).
// POSIX: where the system's packages put them; Tcl knows the place.
// Windows: the program's folder carries them as lib/tcl8.6 and lib/tk8.6
// beside orvanta.exe, where Tcl does not look by itself.
#include <tcl.h>

namespace tk {

// Called on a new interpreter before Tcl_Init and Tk_Init.
void point_to_script_libraries(Tcl_Interp* interp);

}  // namespace tk
