#include <malloc.h>

#include "util/allocator.hpp"

namespace orv {

void keep_freed_memory_for_reuse() {
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  // One arena for every thread: a picture decoded on another thread (the
  // content queue's next one) would otherwise keep a second heap of that size.
  mallopt(M_ARENA_MAX, 1);
}

void give_back_freed_memory() { malloc_trim(0); }

}  // namespace orv
