// A text file the ticker follows may hold any bytes: the lenient reading
// always gives clean text, and the strict one agrees with it or refuses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ticker/text_file.hpp"
#include "util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string lenient = orv::text_file::to_ticker_text(bytes, orv::text_file::Decoding::Lenient);
  if (orv::utf8::validate(lenient)) std::abort();
  if (lenient.find('\r') != std::string::npos) std::abort();
  if (orv::utf8::trim(lenient).size() != lenient.size()) std::abort();
  if ((orv::text_file::first_invalid_byte(bytes) == std::string::npos) != !orv::utf8::validate(bytes)) std::abort();
  try {
    std::string strict = orv::text_file::to_ticker_text(bytes, orv::text_file::Decoding::Strict);
    if (strict != lenient) std::abort();
  } catch (const orv::text_file::DecodeError&) {
    if (!orv::utf8::validate(bytes)) std::abort();
  }
  return 0;
}
