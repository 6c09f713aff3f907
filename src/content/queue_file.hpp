#pragma once
// The queue file, content_queue.json beside settings.txt: a JSON array of
// item records, one object per item with the members of ContentItem under
// their own names and "type" one of "text_with_icon", "image", "report",
// "marker". Any program may write it; the ticker writes it when the menu
// changes the queue. Every writer follows one protocol, so that no update
// is lost: it holds an exclusive advisory lock on content_queue.json.lock
// beside the file (util/file_lock.hpp) from its read to its rename, and
// replaces the file by a temporary file beside it renamed over it.
//
//   [
//     {"type": "marker", "text": "BREAKING", "icon_path": "/pics/alert.png"},
//     {"type": "image", "path": "/pics/map.jpg"},
//     {"type": "report", "path": "/docs/today.rtf", "format": "rtf"},
//     {"type": "text_with_icon", "text": "Weather: sunny", "icon_path": null, "text_color": "#ffd700"}
//   ]
//
// Reading is lenient per item and strict per file: an item that is not an
// object, has an unknown type, lacks a member its kind needs ("text" for
// text_with_icon and marker, "path" for image and report, "format" for a
// report), holds a member of the wrong type or range, or is refused by the
// reader's context is skipped, and the others are kept. Members a kind does
// not use, and unknown members, are ignored; null counts as absent.
//
// Writing keeps what it does not change: every element of the array that a
// change leaves alone (skipped ones, and unknown members within an item) is
// written back byte for byte; only new items are written by the ticker's own
// encoder. The text is UTF-8 as it is, so a rewrite is never much longer than
// the file it replaces, and never longer than the reader's limit when the
// file was within it.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_item.hpp"
#include "content/content_size.hpp"
#include "util/error.hpp"

namespace orv::content {

inline constexpr std::string_view kQueueFileName = "content_queue.json";
// Larger files are refused unread: a queue of thousands of items is far below.
inline constexpr size_t kMaxQueueFileBytes = size_t{4} << 20;

// content_queue.json in the directory of the settings file.
std::filesystem::path queue_file_beside(const std::filesystem::path& settings_file);

struct ImageSize {
  int width = 0;
  int height = 0;
};

struct QueueReadContext {
  ScreenSize screen;
  // Measures an image file whose item lacks "width" or "height": no value
  // when it cannot be measured (the sizes then stay absent). May be empty;
  // must not throw. The integration reads the file's header here.
  std::function<std::optional<ImageSize>(const std::string& path)> measure_image;
  // Why a decoded item could not be drawn (a colour the display does not
  // know), said and skipped like any bad item; no value when it can. May be
  // empty; must not throw. The integration asks Tk here.
  std::function<std::optional<std::string>(const ContentItem& item)> refuse;
};

struct ItemProblem {
  size_t index = 0;    // in the file's array, from 0
  std::string reason;  // e.g. "font_size: expected an integer, got a string"
};

struct DecodedQueue {
  std::vector<ContentItem> items;  // the good items, in file order
  std::vector<ItemProblem> problems;
  // Every element of the array, skipped ones too, as the text holds it
  // (from its first byte to its last), and where each item stands among
  // them: items[k] is elements[positions[k]].
  std::vector<std::string> elements;
  std::vector<size_t> positions;
};

// The items of a queue file's text. Pictures without "width"/"height" are
// measured through the context; absent "max_width"/"max_height" follow from
// the sizes by image_limits. A leading UTF-8 byte-order mark is skipped.
// Throws orv::Error when the text is larger than kMaxQueueFileBytes, is not
// JSON or holds something other than an array. Any JSON text is read in time
// and memory linear in its size, whatever its depth, numbers or escapes.
DecodedQueue decode_queue(std::string_view text, const QueueReadContext& context);

// One item's JSON text: members in the order of ContentItem, only those the
// item's kind uses and holds; strings in UTF-8 as they are (a quote, a
// backslash and control characters escaped; a byte that is not UTF-8 becomes
// U+FFFD). decode_queue reads it back to the same item.
std::string encode_item(const ContentItem& item);

// The file's text for these elements (each one JSON value): one per line;
// where that would be larger than kMaxQueueFileBytes, without any white
// space, which is never longer than a file that held them. Throws orv::Error
// when even that is too large: the reader would refuse the file.
std::string encode_elements(const std::vector<std::string>& elements);

// encode_elements of each item's encode_item.
std::string encode_queue(const std::vector<ContentItem>& items);

// The queue file's array as the menu changes it: what a change leaves alone
// stays as the file held it.
class QueueDocument {
 public:
  QueueDocument() = default;  // no file: no elements
  explicit QueueDocument(DecodedQueue decoded);

  const std::vector<ContentItem>& items() const { return items_; }
  const std::vector<std::string>& elements() const { return elements_; }
  std::string encode() const { return encode_elements(elements_); }

  // An item as the user picked it: its text in the file, and which of the
  // items with that same text it was.
  struct ItemRef {
    std::string text;
    size_t ordinal = 0;  // among the items with this text, from 0
    size_t count = 0;    // how many items had this text
  };
  ItemRef ref(size_t item) const;
  // ref() of every item, in one pass.
  std::vector<ItemRef> refs() const;
  // Where that item stands in this document: no value when it is gone, or
  // when the items of its text have come or gone so that which one it was
  // cannot be told.
  std::optional<size_t> find(const ItemRef& ref) const;

  void append(const ContentItem& item);
  void remove(size_t item);
  // Items `a` and `b` trade places, with their elements.
  void swap(size_t a, size_t b);
  // Every item goes; the skipped elements stay.
  void remove_items();

 private:
  std::vector<std::string> elements_;
  std::vector<ContentItem> items_;
  std::vector<size_t> positions_;  // items_[k] is elements_[positions_[k]]
};

struct QueueFileRead {
  enum class Outcome {
    Missing,  // no file: an empty queue, nothing said
    Read,     // the file's good items (a skipped item is said on the console)
    Failed,   // unreadable, too large, not JSON or not an array: an empty queue
  };
  Outcome status = Outcome::Missing;
  std::vector<ContentItem> items;
  QueueDocument document;  // Read: the file's array; Missing: empty
  std::string error;       // Failed: the console line that said why
};

// Reads and decodes the queue file. Every problem is one console line,
// "Error reading content queue: {path}: {reason}", with "item at index {i}: "
// before the reason of a skipped item; past kProblemLines skipped items, one
// line "{n} more items skipped" says the rest. A name that leads nowhere (a
// dangling link, a loop of links) is a problem, not a missing file. Never
// writes the file; never throws (but std::bad_alloc).
inline constexpr size_t kProblemLines = 5;
QueueFileRead read_queue_file(const std::filesystem::path& path, const QueueReadContext& context);

// Replaces the file as a whole with `text` (settings/atomic_file). Throws
// orv::Error; the old file is then untouched.
void write_queue_text(const std::filesystem::path& path, const std::string& text);
// The same with encode_queue(items).
void write_queue_file(const std::filesystem::path& path, const std::vector<ContentItem>& items);

}  // namespace orv::content
