/*
 * Reads the queue's JSON array into ContentItems and writes it back, carrying the raw text of each
 * array element alongside the decoded values. read_queue_file checks the path and size and hands
 * the bytes to decode_queue, which walks them twice: the JSON parser gives the values that
 * read_item checks, and array_elements cuts out the matching text. A BadItem costs one element,
 * while other exceptions fail the whole file. QueueDocument then edits elements, items and
 * positions in step, and its positions must stay in ascending order. On the way out encode_item
 * makes text for new items and encode_elements joins the element texts for write_queue_text.
 */
#include "content/queue_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <unordered_map>

#include "settings/atomic_file.hpp"
#include "settings/json_reader.hpp"
#include "settings/settings_codec.hpp"
#include "ticker/text_file.hpp"
#include "util/console.hpp"
#include "util/path_text.hpp"
#include "util/utf8.hpp"

namespace orv::content {
namespace {

using nlohmann::json;

constexpr std::string_view kBom = "\xef\xbb\xbf";

// A bad item: the reason travels to the problem list.
struct BadItem {
  std::string reason;
};

// Typed access to the members of one JSON object, turning each mismatch into a BadItem that names
// the member. It keeps a reference, so the parsed document must outlive it.
class ItemReader {
 public:
  explicit ItemReader(const json& object) : object_(object) {}

  // Gives a null pointer both for an absent member and for a JSON null, which is how the optional
  // readers treat the two alike.
  const json* find(const char* name) const {
    auto it = object_.find(name);
    return it == object_.end() || it->is_null() ? nullptr : &*it;
  }

  std::string required_string(const char* name) const {
    const json* j = find(name);
    if (!j) {
      // find cannot tell null from absent, so the object is asked again to give the right reason:
      // {"text": null} reports a null, {} reports a missing member.
      if (object_.contains(name)) throw BadItem{std::string(name) + ": expected a string, got null"};
      throw BadItem{std::string("member ") + name + " missing"};
    }
    return string_of(name, *j);
  }

  std::optional<std::string> optional_string(const char* name) const {
    const json* j = find(name);
    if (!j) return std::nullopt;
    return string_of(name, *j);
  }

  std::optional<std::string> optional_path(const char* name) const {
    auto s = optional_string(name);
    if (s) check_path(name, *s);
    return s;
  }

  std::string required_path(const char* name) const {
    std::string s = required_string(name);
    check_path(name, s);
    return s;
  }

  // Accepts a whole number in either JSON form: 12 and 12.0 both give 12, while 12.5, "12" and
  // true are refused. Negative values pass unless non_negative is set, as it is for picture sizes
  // but not for font_size.
  std::optional<int> optional_int(const char* name, bool non_negative) const {
    const json* j = find(name);
    if (!j) return std::nullopt;
    long long v = 0;
    // Must come before the is_number_integer test, which is true for unsigned values too. A number
    // above the range of long long would otherwise be converted to a wrong value before the range
    // check sees it.
    if (j->is_number_unsigned()) {
      if (j->get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
        throw BadItem{std::string(name) + ": integer out of range"};
      v = static_cast<long long>(j->get<unsigned long long>());
    } else if (j->is_number_integer()) {
      v = j->get<long long>();
    } else if (j->is_number_float()) {
      double d = j->get<double>();
      if (d != std::floor(d)) throw BadItem{std::string(name) + ": expected an integer, got a number"};
      // Converting a double that long long cannot hold is undefined, so large values and
      // infinities stop here, before the cast. The exact int range is checked below for the
      // integer and float forms together.
      if (std::fabs(d) > 1e18) throw BadItem{std::string(name) + ": integer out of range"};
      v = static_cast<long long>(d);
    } else {
      throw BadItem{std::string(name) + ": expected an integer, got " + settings::kind_of(*j)};
    }
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      throw BadItem{std::string(name) + ": integer out of range"};
    if (non_negative && v < 0) throw BadItem{std::string(name) + ": must not be negative"};
    return static_cast<int>(v);
  }

 private:
  // The type is tested first because get<std::string> on another type throws the JSON library's
  // own exception, which would pass decode_queue's handler and cost the whole queue instead of one
  // item.
  static std::string string_of(const char* name, const json& j) {
    if (!j.is_string()) throw BadItem{std::string(name) + ": expected a string, got " + settings::kind_of(j)};
    return j.get<std::string>();
  }

  // A NUL would cut the path short where it reaches the system.
  static void check_path(const char* name, const std::string& s) {
    if (s.find('\0') != std::string::npos) throw BadItem{std::string(name) + ": holds a NUL character"};
  }

  const json& object_;
};

// Fills sizes in order of trust: the item's own members, then the measured file, then limits
// derived from the sizes. item.path must already be set, since it is what gets measured.
void read_picture_sizes(const ItemReader& r, ContentItem& item, const QueueReadContext& context) {
  item.width = r.optional_int("width", true);
  item.height = r.optional_int("height", true);
  item.max_width = r.optional_int("max_width", true);
  item.max_height = r.optional_int("max_height", true);
  // One absent side is enough to measure, but a side the item states is kept: with "width": 300
  // and a measured 1200 x 800, the result is 300 x 800.
  if ((!item.width || !item.height) && context.measure_image) {
    if (auto measured = context.measure_image(item.path)) {
      if (!item.width) item.width = measured->width;
      if (!item.height) item.height = measured->height;
    }
  }
  if (item.width && item.height) {
    ImageLimits limits = image_limits(*item.width, *item.height, context.screen);
    if (!item.max_width) item.max_width = limits.max_width;
    if (!item.max_height) item.max_height = limits.max_height;
  } else {
    // At most one side is known here. The 0 stands for the unknown side, and only the limit of the
    // known side is taken from the result.
    if (item.width && !item.max_width) item.max_width = image_limits(*item.width, 0, context.screen).max_width;
    if (item.height && !item.max_height) item.max_height = image_limits(0, *item.height, context.screen).max_height;
  }
}

// Looks only at the members the item's kind uses, so a malformed "width" on a marker does no harm.
// Any failed check leaves by BadItem, and no half-filled item reaches the list.
ContentItem read_item(const json& j, const QueueReadContext& context) {
  if (!j.is_object()) throw BadItem{std::string("expected an object, got ") + settings::kind_of(j)};
  ItemReader r(j);
  std::string type = r.required_string("type");
  auto kind = kind_from_name(type);
  if (!kind) throw BadItem{"unknown type " + settings::quote(type)};
  ContentItem item;
  item.type = *kind;
  switch (*kind) {
    case ContentKind::TextWithIcon:
    case ContentKind::Marker:
      item.text = r.required_string("text");
      item.icon_path = r.optional_path("icon_path");
      item.font_family = r.optional_string("font_family");
      item.font_size = r.optional_int("font_size", false);
      item.text_color = r.optional_string("text_color");
      if (*kind == ContentKind::TextWithIcon) {
        item.font_style = r.optional_string("font_style");
        if (item.font_style && *item.font_style != "normal" && *item.font_style != "bold" &&
            *item.font_style != "italic" && *item.font_style != "bold italic")
          throw BadItem{"unknown font_style " + settings::quote(*item.font_style)};
      }
      break;
    case ContentKind::Image:
      item.path = r.required_path("path");
      read_picture_sizes(r, item, context);
      break;
    case ContentKind::Report: {
      item.path = r.required_path("path");
      std::string format = r.required_string("format");
      auto f = format_from_name(format);
      if (!f) throw BadItem{"unknown format " + settings::quote(format)};
      item.format = *f;
      if (*f == ReportFormat::Image) read_picture_sizes(r, item, context);
      break;
    }
  }
  // Runs last, so the callback sees the finished item, with measured sizes and limits filled in.
  if (context.refuse) {
    if (std::optional<std::string> why = context.refuse(item)) throw BadItem{*why};
  }
  return item;
}

// A JSON string of UTF-8 text as it is: only what JSON requires is escaped,
// so the text is never longer than the shortest JSON string of it.
std::string quote(std::string_view s) {
  std::string out = "\"";
  out.reserve(s.size() + 2);
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      char32_t cp = 0;
      const size_t n = utf8::decode_at(s, i, cp);
      if (n == 0) {
        // Only one byte is skipped after a bad sequence, so decoding picks up again at the next
        // byte: 0xff followed by "a" becomes U+FFFD and "a".
        utf8::append(out, 0xfffd);
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The elements of a JSON array's text, each from its first byte to its
// last. `text` is known to be one valid JSON array.
std::vector<std::string> array_elements(std::string_view text) {
  std::vector<std::string> out;
  size_t i = text.find('[') + 1;
  size_t start = std::string_view::npos, last = 0;
  long depth = 0;
  bool in_string = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets or commas after it are not taken for structure.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      last = i;
      continue;
    }
    // White space does not move `last`, so blanks after an element are dropped, while those inside
    // it remain part of the cut text.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (depth == 0 && (c == ',' || c == ']')) {
      if (start != std::string_view::npos) out.emplace_back(text.substr(start, last + 1 - start));
      start = std::string_view::npos;
      if (c == ']') break;
      continue;
    }
    if (start == std::string_view::npos) start = i;
    last = i;
    if (c == '"')
      in_string = true;
    else if (c == '[' || c == '{')
      ++depth;
    else if (c == ']' || c == '}')
      --depth;
  }
  return out;
}

// Writers: `, "name": value` for the members an item holds.
void put(std::string& out, const char* name, const std::string& value) {
  out += ", \"";
  out += name;
  out += "\": " + quote(value);
}
void put(std::string& out, const char* name, int value) {
  out += ", \"";
  out += name;
  out += "\": " + std::to_string(value);
}
// Has to stay below the two overloads above: argument-dependent lookup searches only std for a
// std::string, so they are found only because they are already declared here.
template <typename T>
void put(std::string& out, const char* name, const std::optional<T>& value) {
  if (value) put(out, name, *value);
}

}  // namespace

// Writes the members read_item looks at for the same kind; a member added to one has to be added
// to the other. A marker with only a text gives {"type": "marker", "text": "BREAKING"}.
std::string encode_item(const ContentItem& item) {
  std::string out = "{\"type\": " + quote(kind_name(item.type));
  switch (item.type) {
    case ContentKind::TextWithIcon:
    case ContentKind::Marker:
      put(out, "text", item.text);
      put(out, "icon_path", item.icon_path);
      break;
    case ContentKind::Image:
    case ContentKind::Report:
      put(out, "path", item.path);
      if (item.type == ContentKind::Report) put(out, "format", std::string(format_name(item.format)));
      // A report carries sizes only when it is a picture; for other reports any sizes in the item
      // are left out.
      if (is_picture(item)) {
        put(out, "width", item.width);
        put(out, "height", item.height);
        put(out, "max_width", item.max_width);
        put(out, "max_height", item.max_height);
      }
      break;
  }
  if (item.type == ContentKind::TextWithIcon || item.type == ContentKind::Marker) {
    put(out, "font_family", item.font_family);
    put(out, "font_size", item.font_size);
    if (item.type == ContentKind::TextWithIcon) put(out, "font_style", item.font_style);
    put(out, "text_color", item.text_color);
  }
  return out + "}";
}

// A settings path without a directory has an empty parent, so the result is then a plain relative
// file name.
std::filesystem::path queue_file_beside(const std::filesystem::path& settings_file) {
  return settings_file.parent_path() / kQueueFileName;
}

// Items and problems together account for each element once, and positions come out ascending
// because the array is walked in order. The size limit counts the byte-order mark too.
DecodedQueue decode_queue(std::string_view text, const QueueReadContext& context) {
  if (text.size() > kMaxQueueFileBytes)
    throw Error("file too large: " + std::to_string(text.size()) + " bytes, at most " +
                std::to_string(kMaxQueueFileBytes));
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  // Any valid JSON: a lone surrogate or a number beyond a double's range
  // costs its item (through the member's checks), not the whole queue.
  const json doc = settings::parse_json(text);
  if (!doc.is_array()) throw Error(std::string("expected an array of items, got ") + settings::kind_of(doc));
  DecodedQueue out;
  out.elements = array_elements(text);
  // positions index into elements by the parser's numbering, so a differing count would pair items
  // with the wrong text; the file is refused instead.
  if (out.elements.size() != doc.size()) throw Error("the array's elements could not be told apart");
  for (size_t i = 0; i < doc.size(); ++i) {
    try {
      out.items.push_back(read_item(doc[i], context));
      out.positions.push_back(i);
    } catch (const BadItem& bad) {
      out.problems.push_back({i, bad.reason});
    }
  }
  return out;
}

// Works out the exact size of both layouts before building either. For the elements 1 and 22 the
// line layout takes 3 + 5 + 6 = 14 bytes and the compact one, [1,22], takes 1 + 2 + 3 = 6.
std::string encode_elements(const std::vector<std::string>& elements) {
  if (elements.empty()) return "[]\n";
  size_t lines = 3;  // "[\n", "]\n" less the last comma
  size_t compact = 1;
  for (const std::string& e : elements) {
    lines += e.size() + 4;
    compact += e.size() + 1;
  }
  std::string out;
  if (lines <= kMaxQueueFileBytes) {
    out.reserve(lines);
    out = "[\n";
    for (size_t i = 0; i < elements.size(); ++i) {
      out += "  ";
      out += elements[i];
      out += i + 1 < elements.size() ? ",\n" : "\n";
    }
    return out + "]\n";
  }
  if (compact > kMaxQueueFileBytes)
    throw Error("the queue would be " + std::to_string(compact) + " bytes, at most " +
                std::to_string(kMaxQueueFileBytes));
  out.reserve(compact);
  out = "[";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i) out += ',';
    out += elements[i];
  }
  return out + "]";
}

std::string encode_queue(const std::vector<ContentItem>& items) {
  std::vector<std::string> elements;
  elements.reserve(items.size());
  for (const ContentItem& item : items) elements.push_back(encode_item(item));
  return encode_elements(elements);
}

// The items and positions taken over here must have the same length, as the methods below index
// one by the other. The decoded problems are not kept.
QueueDocument::QueueDocument(DecodedQueue decoded)
    : elements_(std::move(decoded.elements)),
      items_(std::move(decoded.items)),
      positions_(std::move(decoded.positions)) {}

// Compares the raw element text, so two items that decode alike but are spaced differently count
// as different. With texts M, N, M, ref(2) gives ordinal 1 and count 2. An index past the end
// throws std::out_of_range.
QueueDocument::ItemRef QueueDocument::ref(size_t item) const {
  ItemRef r{elements_.at(positions_.at(item)), 0, 0};
  for (size_t k = 0; k < items_.size(); ++k) {
    if (elements_[positions_[k]] != r.text) continue;
    if (k < item) ++r.ordinal;
    ++r.count;
  }
  return r;
}

std::vector<QueueDocument::ItemRef> QueueDocument::refs() const {
  // The keys are views into elements_, which stays unchanged during the call. The map first hands
  // out ordinals and ends up holding the totals, which is why the counts are filled in by a second
  // loop.
  std::unordered_map<std::string_view, size_t> seen;
  std::vector<ItemRef> out;
  out.reserve(items_.size());
  for (size_t k = 0; k < items_.size(); ++k) {
    const std::string& text = elements_[positions_[k]];
    out.push_back({text, seen[text]++, 0});
  }
  for (ItemRef& r : out) r.count = seen[r.text];
  return out;
}

// Gives no value rather than guess. If the second of two equal items was picked and one of them
// has since gone, the count is 1 instead of 2 and the reference no longer matches.
std::optional<size_t> QueueDocument::find(const ItemRef& r) const {
  std::vector<size_t> same;
  for (size_t k = 0; k < items_.size(); ++k)
    if (elements_[positions_[k]] == r.text) same.push_back(k);
  // The same number of equal items: they kept their order among themselves.
  if (same.size() != r.count || r.ordinal >= same.size()) return std::nullopt;
  return same[r.ordinal];
}

void QueueDocument::append(const ContentItem& item) {
  // Taken before the element is pushed, so it is the index the new element will get. It is larger
  // than all earlier positions, which keeps them ascending.
  positions_.push_back(elements_.size());
  elements_.push_back(encode_item(item));
  items_.push_back(item);
}

// Removes the item's element and closes the gap in the positions. With elements A, x, B, C, where
// x was skipped, and positions 0, 2, 3, remove(1) leaves A, x, C and positions 0, 2.
void QueueDocument::remove(size_t item) {
  const size_t at = positions_.at(item);
  elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(at));
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(item));
  positions_.erase(positions_.begin() + static_cast<std::ptrdiff_t>(item));
  for (size_t& p : positions_)
    if (p > at) --p;
}

// Only the contents trade places; positions_ stays as it is and so remains ascending. Skipped
// elements between the two do not move: A, x, B becomes B, x, A. The checked at() calls come
// first, so a bad index throws before anything changes.
void QueueDocument::swap(size_t a, size_t b) {
  std::swap(elements_.at(positions_.at(a)), elements_.at(positions_.at(b)));
  std::swap(items_[a], items_[b]);
}

void QueueDocument::remove_items() {
  std::vector<std::string> kept;
  size_t next = 0;
  for (size_t i = 0; i < elements_.size(); ++i) {
    // Walks positions_ alongside the elements, which works only because they ascend. Elements A,
    // x, B with positions 0, 2 leave just x.
    if (next < positions_.size() && positions_[next] == i) {
      ++next;
      continue;
    }
    kept.push_back(std::move(elements_[i]));
  }
  elements_ = std::move(kept);
  items_.clear();
  positions_.clear();
}

QueueFileRead read_queue_file(const std::filesystem::path& path, const QueueReadContext& context) {
  const std::string shown = utf8_of(path);
  const std::string prefix = "Error reading content queue: " + shown + ": ";
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  // A name that does not lead anywhere (a link to nothing, or to itself) is
  // not a missing file: only "no such file" is.
  if (!exists && (!ec || ec == std::errc::no_such_file_or_directory)) {
    std::error_code link_ec;
    // exists() follows links and symlink_status does not, so a dangling link is told apart here
    // from a name that is truly absent. Only the latter returns the default result, Missing with
    // an empty document.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, link_ec))) return {};
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  QueueFileRead result;
  // Set before the work starts, so an exception at any step leaves the result as Failed; it turns
  // to Read only once decoding has succeeded.
  result.status = QueueFileRead::Outcome::Failed;
  try {
    if (!exists) throw Error(ec.message());
    // Refused before reading, so a huge file costs no memory.
    auto size = std::filesystem::file_size(path, ec);
    // On an error file_size returns the largest possible value, so ec is tested first; the read
    // below then meets the problem itself. decode_queue checks the length again, since the file
    // can grow in between.
    if (!ec && size > kMaxQueueFileBytes)
      throw Error("file too large: " + std::to_string(size) + " bytes, at most " + std::to_string(kMaxQueueFileBytes));
    DecodedQueue decoded = decode_queue(text_file::read_bytes(path), context);
    // The first few problems, then how many more: a file of many bad items
    // is not a screenful of lines.
    const size_t said = std::min(decoded.problems.size(), kProblemLines);
    for (size_t i = 0; i < said; ++i) {
      const ItemProblem& p = decoded.problems[i];
      console_line(prefix + "item at index " + std::to_string(p.index) + ": " + p.reason);
    }
    // With 8 bad items, 5 are described and this line says "3 more items skipped".
    if (decoded.problems.size() > said)
      console_line(prefix + std::to_string(decoded.problems.size() - said) + " more items skipped");
    result.status = QueueFileRead::Outcome::Read;
    // Copied before the next line moves `decoded` into the document.
    result.items = decoded.items;
    result.document = QueueDocument(std::move(decoded));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    // The prefix names the file: a reason that names it again drops that.
    std::string reason = e.what();
    // With the file shown as /a/q.json, a reason "cannot read: '/a/q.json'" is cut to "cannot
    // read".
    const std::string named = ": '" + shown + "'";
    if (reason.ends_with(named)) reason.erase(reason.size() - named.size());
    result.error = prefix + reason;
    console_line(result.error);
  }
  return result;
}

void write_queue_text(const std::filesystem::path& path, const std::string& text) {
  settings::replace_file(path, text);
}

// The array is rebuilt from `items` alone, so elements the reader skipped and unknown members are
// lost; a caller that must keep them writes QueueDocument::encode() through write_queue_text.
// Encoding finishes before the file is touched, so a queue that is too large throws with the old
// file in place.
void write_queue_file(const std::filesystem::path& path, const std::vector<ContentItem>& items) {
  write_queue_text(path, encode_queue(items));
}

}  // namespace orv::content
