#pragma once
// The single-instance port (127.0.0.1:49360) is the machine's: a ticker
// started by anyone else (a benchmark, another checkout's tests, `make run`)
// would make every start of a test a second start, which hands over and ends
// quietly. A test process that may do so moves into a network namespace of
// its own, with only a loopback interface, before it starts anything; the
// programs, servers and displays it starts then live there too.
namespace orv::test {

// Moves the calling thread (and so everything it starts from now on) into a
// new network namespace and brings its loopback up. False where that is not
// allowed (not root); the process then stays in the machine's network.
bool enter_own_network();

}  // namespace orv::test
