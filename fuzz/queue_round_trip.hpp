#pragma once
// The round trip both queue fuzz targets check: whatever decodes is written
// back, unchanged or after each change of the menu, as UTF-8 within the
// reader's limit that reads back to the same items and keeps the skipped
// ones; items written anew read back to themselves, or are refused as too
// large, never written as a file the reader refuses. Aborts on a failure.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "content/queue_file.hpp"
#include "util/utf8.hpp"

namespace queue_fuzz {

inline void check_written(const std::string& written, const orv::content::QueueDocument& doc, size_t problems,
                          const orv::content::QueueReadContext& context) {
  if (written.size() > orv::content::kMaxQueueFileBytes || orv::utf8::validate(written)) std::abort();
  orv::content::DecodedQueue back = orv::content::decode_queue(written, context);
  if (back.items != doc.items() || back.elements != doc.elements() || back.problems.size() != problems) std::abort();
}

inline void check_round_trip(const std::string& text, size_t seed) {
  // Odd screens, a measurer that sometimes fails and a context that refuses
  // some items reach every branch.
  orv::content::QueueReadContext context{{static_cast<int>(seed % 2000) - 50, static_cast<int>(seed % 1500)},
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
  } catch (const orv::Error& e) {
    // A valid array whose elements were not all found is a fault, not a refusal.
    if (std::string_view(e.what()).find("told apart") != std::string_view::npos) std::abort();
    return;
  }
  const size_t problems = decoded.problems.size();
  const orv::content::QueueDocument doc(decoded);

  // Unchanged, and after each change the menu makes.
  check_written(doc.encode(), doc, problems, context);
  if (doc.items().size() >= 2) {
    orv::content::QueueDocument moved = doc;
    moved.swap(0, moved.items().size() - 1);
    check_written(moved.encode(), moved, problems, context);
  }
  if (!doc.items().empty()) {
    orv::content::QueueDocument removed = doc;
    removed.remove(removed.items().size() / 2);
    check_written(removed.encode(), removed, problems, context);
    orv::content::QueueDocument cleared = doc;
    cleared.remove_items();
    check_written(cleared.encode(), cleared, problems, context);
  }

  // Written anew (as the menu writes an item it adds).
  std::string once;
  try {
    once = orv::content::encode_queue(decoded.items);
  } catch (const orv::Error&) {
    return;  // too large to be read back: refused, not written
  }
  if (orv::utf8::validate(once)) std::abort();
  orv::content::DecodedQueue back = orv::content::decode_queue(once, context);
  if (!back.problems.empty() || back.items != decoded.items) std::abort();
}

}  // namespace queue_fuzz
