// The queue file's round trip (queue_round_trip.hpp) at the reader's real
// size limit: every input is stretched to the limit, less a few bytes it
// chooses, by white space after it or by a long marker of 3-byte characters,
// raw or escaped, as its array's first element. A file the reader takes at
// the limit must be written back within it. (Each run reads megabytes, so
// this target is a target of its own, and fuzz_content_queue stays quick.)
#include <cstdint>
#include <string>
#include <string_view>

#include "queue_round_trip.hpp"

namespace {

using orv::content::kMaxQueueFileBytes;

std::string stretched(std::string_view data) {
  std::string text(data);
  if (text.size() >= kMaxQueueFileBytes) return text;
  const size_t room = kMaxQueueFileBytes - text.size() - (data.empty() ? 0 : static_cast<uint8_t>(data[0]) % 8);
  const size_t shape = data.size() % 3;
  if (shape == 0) return text + std::string(room, ' ');
  const size_t open = text.find_first_not_of(" \t\r\n");
  if (open == std::string::npos || text[open] != '[') return text;
  const size_t next = text.find_first_not_of(" \t\r\n", open + 1);
  const bool empty = next == std::string::npos || text[next] == ']';
  const std::string head = "{\"type\": \"marker\", \"text\": \"", tail = empty ? "\"}" : "\"},";
  const std::string unit = shape == 1 ? "\xe4\xb8\xad" : "\\u4e2d";
  if (room < head.size() + tail.size()) return text;
  std::string item = head;
  item.reserve(room);
  while (item.size() + unit.size() + tail.size() <= room) item += unit;
  item += tail;
  return text.insert(open + 1, item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  queue_fuzz::check_round_trip(stretched(std::string_view(reinterpret_cast<const char*>(data), size)), size);
  return 0;
}
