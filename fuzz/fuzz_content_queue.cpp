// The queue file is written by any program: any bytes either decode or throw
// orv::Error, and what decodes survives the rewrites (queue_round_trip.hpp).
// fuzz_content_queue_limit checks the same at the reader's size limit.
#include <cstdint>
#include <string>

#include "queue_round_trip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  queue_fuzz::check_round_trip(std::string(reinterpret_cast<const char*>(data), size), size);
  return 0;
}
