#pragma once
// Start-up: application directory, capability probes, single-instance guard,
// root window, the ticker, the event loop.
#include <string>
#include <vector>

#include "util/capabilities.hpp"

namespace orv {

// The whole program; returns the process exit status (0, also after a
// failure, which is reported on the console).
int run_application(int argc, char** argv);

// Probes the three facilities; returns when all three have answered.
Capabilities probe_capabilities();
// The console notes for the facilities that are missing, in probe order.
std::vector<std::string> capability_notes(const Capabilities& caps);

// Called on the guard's listener thread with each message: hands it to the
// ticker on the UI thread, or drops it while the ticker is being built.
void on_ipc_message(const std::string& message);
// The ticker that messages go to; nullptr while none is constructed.
class TextTicker;
void set_ipc_target(TextTicker* ticker);

}  // namespace orv
