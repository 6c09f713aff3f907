#include <malloc.h>

#include "util/allocator.hpp"

namespace orv {

void keep_freed_memory_for_reuse() {
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

}  // namespace orv
