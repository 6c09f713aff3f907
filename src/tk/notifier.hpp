#pragma once
// The event loop's lowest layer: waiting for file events, timers and alerts
// from other threads.
//
// Tcl's own notifier on a threaded build waits through a helper thread: every
// wait wakes that thread over a pipe and hands results back over a condition
// variable, a handful of system calls and two context switches per scroll
// tick. This one waits on the UI thread itself with a single ppoll() on the
// registered files and an eventfd that other threads signal, with
// microsecond time-outs.
namespace tk {

// Installs the notifier. Must run before Tcl initialises (before
// Tcl_FindExecutable); init_process() does it.
void install_notifier();

}  // namespace tk
