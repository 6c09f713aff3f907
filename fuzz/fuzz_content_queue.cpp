// The queue file is written by any program: any bytes either decode or throw
// orv::Error, and the items that decode are written as ASCII that reads back
// to the same items without a problem.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "content/queue_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Odd screens, a measurer that sometimes fails and a context that refuses
  // some items reach every branch.
  orv::content::QueueReadContext context{{static_cast<int>(size % 2000) - 50, static_cast<int>(size % 1500)},
                                         [](const std::string& path) -> std::optional<orv::content::ImageSize> {
                                           if (path.size() % 3 == 0) return std::nullopt;
                                           return orv::content::ImageSize{static_cast<int>(path.size()) * 1000, 7};
                                         },
                                         [](const orv::content::ContentItem& item) -> std::optional<std::string> {
                                           if (item.text.size() % 5 != 1) return std::nullopt;
                                           return std::string("refused");
                                         }};
  orv::content::DecodedQueue decoded;
  try {
    decoded = orv::content::decode_queue(text, context);
  } catch (const orv::Error&) {
    return 0;
  }
  std::string once = orv::content::encode_queue(decoded.items);
  for (unsigned char c : once)
    if (c != '\n' && (c < 0x20 || c > 0x7e)) std::abort();
  orv::content::DecodedQueue back = orv::content::decode_queue(once, context);
  if (!back.problems.empty() || back.items != decoded.items) std::abort();
  return 0;
}
