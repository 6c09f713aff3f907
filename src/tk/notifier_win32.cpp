#include <windows.h>

#include <timeapi.h>

#include "tk/notifier.hpp"

namespace tk {

void install_notifier() {
  // Held until the process ends; Windows drops it with the process.
  timeBeginPeriod(1);
}

// Tcl's Windows notifier waits in whole milliseconds, rounding down.
long notifier_wait_step_us() { return 1000; }

}  // namespace tk
