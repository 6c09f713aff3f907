#pragma once
// The event loop's lowest layer: waiting for file events, timers and alerts
// from other threads.
//
// On POSIX systems Tcl's own notifier on a threaded build waits through a
// helper thread: every wait wakes that thread over a pipe and hands results
// back over a condition variable, a handful of system calls and two context
// switches per scroll tick. Ours waits on the UI thread itself with a single
// ppoll() on the registered files and an eventfd that other threads signal,
// with microsecond time-outs.
//
// On Windows Tcl's own notifier waits in the UI thread already (a message
// wait). Its waits and timers run at the system timer's resolution, 15.6 ms
// unless a process asks for finer: the notifier asks for 1 ms for the life of
// the process, so that 10 ms scroll ticks are not stretched to 15.6 ms.
namespace tk {

// Installs the notifier. Must run before Tcl initialises (before
// Tcl_FindExecutable); init_process() does it.
void install_notifier();

// The smallest step, in microseconds, in which the notifier can bound a wait;
// a shorter wait ends at once. Timers round their waits up to it.
long notifier_wait_step_us();

}  // namespace tk
