// The single-instance channel reads bytes from any local program.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/ipc_decoder.hpp"
#include "util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string msg = orv::decode_ipc_message(bytes);
  // The result is valid UTF-8 without white space at either end.
  if (orv::utf8::validate(msg)) std::abort();
  if (orv::utf8::trim(msg).size() != msg.size()) std::abort();
  if (msg.size() > size) std::abort();
  return 0;
}
