#pragma once
// The allocator's thresholds for a program that builds megabyte-sized
// pictures now and then. glibc hands large blocks back to the system as soon
// as they are freed, so every picture starts on fresh pages; on a virtual
// machine each first touch of a page costs microseconds (a 1 MB buffer about
// 3 ms). Blocks up to 16 MB come from the heap instead, and freed memory is
// kept for reuse up to 32 MB, so a picture rebuilt again reuses warm pages.
// One arena for every thread: a picture decoded on another thread (the
// content queue's next one) would otherwise keep a second heap of that size.
#include <malloc.h>

namespace orv {

// Inline, so that the picture module has it without reaching into the program.
inline void keep_freed_memory_for_reuse() {
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace orv
