#include <cstdlib>

#include "app/process.hpp"

namespace orv {

void prepare_process() {
  // Nothing in the ticker takes free text from the keyboard (only numbers,
  // addresses and colour codes), so compose sequences are of no use to it,
  // while parsing the locale's Compose table costs Tk about half of its
  // start-up. Point the input method at an empty table.
  setenv("XCOMPOSEFILE", "/dev/null", 1);
}

}  // namespace orv
