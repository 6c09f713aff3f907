// The settings reader takes a file anyone may have edited: any bytes must
// either decode or throw orv::Error, and what decodes must encode to ASCII
// that decodes to the same settings.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/settings_codec.hpp"
#include "util/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  orv::Settings s;
  std::vector<std::string> ignored;
  try {
    orv::settings::decode(text, s, ignored);
  } catch (const orv::Error&) {
    return 0;
  }
  std::string once = orv::settings::encode(s);
  for (unsigned char c : once)
    if (c < 0x20 || c > 0x7e) std::abort();
  orv::Settings back;
  std::vector<std::string> none;
  orv::settings::decode(once, back, none);
  if (!none.empty() || orv::settings::encode(back) != once) std::abort();
  return 0;
}
