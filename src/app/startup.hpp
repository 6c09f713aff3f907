#pragma once
// Start-up: application directory, capability probes, single-instance guard,
// root window, the ticker, the event loop. Returns the process exit status.
namespace orv {

int run_application(int argc, char** argv);

}  // namespace orv
