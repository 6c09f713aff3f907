#pragma once
// The allocator's thresholds for a program that builds megabyte-sized
// pictures now and then. glibc hands large blocks back to the system as soon
// as they are freed, so every picture starts on fresh pages; on a virtual
// machine each first touch of a page costs microseconds (a 1 MB buffer about
// 3 ms). Blocks up to 16 MB come from the heap instead, and freed memory is
// kept for reuse up to 32 MB, so a picture rebuilt again reuses warm pages.
// Where the C library's heap already keeps freed blocks (Windows), nothing is
// changed.
namespace orv {

void keep_freed_memory_for_reuse();

// Hands what the heap keeps of freed memory back to the system now: after a
// large picture has gone, so that the kept memory does not outlive it.
void give_back_freed_memory();

}  // namespace orv
