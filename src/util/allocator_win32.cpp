#include "util/allocator.hpp"

namespace orv {

// The Windows heap keeps freed blocks for reuse by itself.
void keep_freed_memory_for_reuse() {}

// The Windows heap decommits large freed blocks by itself.
void give_back_freed_memory() {}

}  // namespace orv
