/*
 * Leaves the interpreter untouched, so Tcl's own search stays in force.
 */
#include "tk/script_library.hpp"

namespace tk {

void point_to_script_libraries(Tcl_Interp*) {}

}  // namespace tk
