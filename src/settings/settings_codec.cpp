/*
 * Turns the settings into their one line of JSON and back, with both directions expanded from the
 * rows of the settings table. For each row, encode picks a write_value overload by the field's
 * type and stores the text under the row's position, since the groups do not follow file order.
 * decode parses the whole text first, then passes each member through read_value and within_limits
 * into a temporary, and assigns the field only when both accept it. A field type used in the table
 * therefore needs both a writer and a reader here.
 */
#include "settings/settings_codec.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "settings/json_reader.hpp"
#include "ticker/layout_rules.hpp"
#include "util/error.hpp"
#include "util/utf8.hpp"

namespace orv::settings {
namespace {

using nlohmann::json;

void append_u(std::string& out, unsigned unit) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u%04x", unit & 0xffff);
  out += buf;
}

// Writers, one per field type.
void write_value(std::string& out, const std::string& v) { out += quote(v); }
// A field type without an exact overload does not slip through: long long, for instance, converts
// equally well to int, bool and double, so the call would be ambiguous and fail to compile.
void write_value(std::string& out, int v) { out += std::to_string(v); }
void write_value(std::string& out, bool v) { out += v ? "true" : "false"; }
void write_value(std::string& out, double v) { out += format_double(v); }
void write_value(std::string& out, const OptString& v) {
  if (v)
    out += quote(*v);
  else
    out += "null";
}
void write_value(std::string& out, const ScrollPosition& v) {
  out += "{\"x\": " + std::to_string(v.x) + ", \"y\": " + std::to_string(v.y) + "}";
}
template <class E>
void write_value(std::string& out, const Closed<E>& v) {
  out += quote(v.text());
}

// Readers: false with a reason when the JSON value cannot be held.
std::string expected(const char* what, const json& j) {
  return std::string("expected ") + what + ", got " + kind_of(j);
}

// Shared by the int and ScrollPosition readers. `out` is set only on success, and `why` only on
// failure. `hi` must not be negative, because the unsigned branch casts it, and that branch does
// not test `lo`, which is negative for both callers.
bool integral_in_range(const json& j, long long lo, long long hi, long long& out, std::string& why) {
  // is_number_integer is true for unsigned values as well, so these are excluded here: one above
  // the long long range would turn negative in get<long long>.
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    long long v = j.get<long long>();
    // The comma expression stores the reason and then returns false; the other readers use the
    // same form.
    if (v < lo || v > hi) return why = "integer out of range", false;
    out = v;
    return true;
  }
  if (j.is_number_unsigned()) {
    auto v = j.get<unsigned long long>();
    if (v > static_cast<unsigned long long>(hi)) return why = "integer out of range", false;
    out = static_cast<long long>(v);
    return true;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (!std::isfinite(d)) return why = "number out of range", false;
    // A whole number written with a fraction is accepted: 24.0 is taken as 24, while 24.5 is
    // refused.
    if (d != std::floor(d)) return why = expected("an integer", j), false;
    if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) return why = "integer out of range", false;
    out = static_cast<long long>(d);
    return true;
  }
  why = expected("an integer", j);
  return false;
}

bool read_value(const json& j, std::string& out, std::string& why) {
  if (!j.is_string()) return why = expected("a string", j), false;
  out = j.get<std::string>();
  return true;
}
// The int limits are passed as the range, so the narrowing cast below cannot lose anything.
bool read_value(const json& j, int& out, std::string& why) {
  long long v = 0;
  if (!integral_in_range(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v, why)) return false;
  out = static_cast<int>(v);
  return true;
}
bool read_value(const json& j, bool& out, std::string& why) {
  if (!j.is_boolean()) return why = expected("a boolean", j), false;
  out = j.get<bool>();
  return true;
}
// An integer is accepted too: 1 becomes 1.0 and is written back as 1.0.
bool read_value(const json& j, double& out, std::string& why) {
  if (!j.is_number()) return why = expected("a number", j), false;
  out = j.get<double>();
  // 1e400 reads as infinity, which JSON cannot write back.
  if (!std::isfinite(out)) return why = "number out of range", false;
  return true;
}
bool read_value(const json& j, OptString& out, std::string& why) {
  if (j.is_null()) {
    out.reset();
    return true;
  }
  if (!j.is_string()) return why = expected("a string or null", j), false;
  out = j.get<std::string>();
  return true;
}
// A text outside the set is kept as it stands, to be written back unchanged.
template <class E>
bool read_value(const json& j, Closed<E>& out, std::string& why) {
  if (!j.is_string()) return why = expected("a string", j), false;
  out = Closed<E>::from_text(j.get_ref<const std::string&>());
  return true;
}
// Both coordinates go through locals, so a bad y does not leave a new x behind. The contains tests
// must come first, because operator[] on a const json requires the key to exist. Other members of
// the object are dropped.
bool read_value(const json& j, ScrollPosition& out, std::string& why) {
  if (!j.is_object() || !j.contains("x") || !j.contains("y"))
    return why = "expected an object with members x and y", false;
  long long x = 0, y = 0;
  constexpr long long lo = std::numeric_limits<long long>::min(), hi = std::numeric_limits<long long>::max();
  if (!integral_in_range(j["x"], lo, hi, x, why) || !integral_in_range(j["y"], lo, hi, y, why)) return false;
  out = {x, y};
  return true;
}

// Values of the right kind that the program still cannot use: refused like a
// member of the wrong kind, so the field keeps its value.
template <class T>
bool within_limits(std::string_view, const T&, std::string&) {
  return true;
}
// For an int field this overload wins over the template above. It is called for every int setting,
// hence the test of the key; the others pass unchecked.
bool within_limits(std::string_view key, const int& v, std::string& why) {
  if (key == "font_size" && !layout::font_size_allowed(v)) {
    why = "font size " + std::to_string(v) + " is beyond the limit of " + std::to_string(-layout::kMaxFontSize) +
          " to " + std::to_string(layout::kMaxFontSize);
    return false;
  }
  return true;
}

// The words used in the table's last column. They are unscoped so that the rows can name them
// bare.
enum Fallback { Current, Default };

// Every position from 1 to kSettingsCount is taken by exactly one row.
constexpr bool positions_are_a_permutation() {
  // Indexed by position itself, so slot 0 stays unused. The range test in the row macro runs
  // before the increment and keeps the index inside the array.
  int count[kSettingsCount + 1] = {};
#define ORVANTA_COUNT(pos, name, type, def, fallback)    \
  if ((pos) < 1 || (pos) > kSettingsCount) return false; \
  ++count[pos];
#define ORVANTA_COUNT_GROUP(member, Type, ROWS) ROWS(ORVANTA_COUNT)
  ORVANTA_SETTINGS_GROUPS(ORVANTA_COUNT_GROUP)
#undef ORVANTA_COUNT_GROUP
#undef ORVANTA_COUNT
  for (int i = 1; i <= kSettingsCount; ++i)
    if (count[i] != 1) return false;
  return true;
}
// encode and decode index their arrays with pos - 1 and rely on this: a position used twice would
// overwrite a member's text, and a skipped one would leave an empty entry between two commas.
static_assert(positions_are_a_permutation(), "the settings rows must take positions 1 to kSettingsCount once each");

}  // namespace

std::string quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  // Each return inside the lambda ends only the current code point, not quote itself.
  utf8::for_each_code_point(s, [&](char32_t cp) {
    switch (cp) {
      case '"': out += "\\\""; return;
      case '\\': out += "\\\\"; return;
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      case '\b': out += "\\b"; return;
      case '\f': out += "\\f"; return;
      default: break;
    }
    if (cp >= 0x20 && cp <= 0x7e) {
      out += static_cast<char>(cp);
    } else if (cp <= 0xffff) {
      append_u(out, static_cast<unsigned>(cp));
    } else {
      char32_t v = cp - 0x10000;
      append_u(out, 0xd800 + static_cast<unsigned>(v >> 10));
      append_u(out, 0xdc00 + static_cast<unsigned>(v & 0x3ff));
    }
  });
  out += '"';
  return out;
}

std::string format_double(double v) {
  // Both special cases must leave before the parsing below, which needs an exponent to split on.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Shortest digits in scientific form, then laid out as a repr would: plain
  // decimals for exponents -4..15, otherwise d.ddde+XX.
  char buf[64];
  // Without a precision argument, to_chars yields the fewest digits that read back to the same
  // double: 0.85 comes out as 8.5e-01.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  auto epos = sci.find('e');
  std::string mant = sci.substr(0, epos);
  int exp = std::stoi(sci.substr(epos + 1));
  bool neg = !mant.empty() && mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  std::string out = neg ? "-" : "";
  if (exp >= -4 && exp < 16) {
    if (exp < 0) {
      // The exponent counts the zeros after the point: 1.2e-04 has digits 12 and three zeros,
      // giving 0.00012.
      out += "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    } else {
      size_t int_len = static_cast<size_t>(exp) + 1;
      if (digits.size() <= int_len) {
        // Digits that end before the point are padded with zeros: 1.5e+03 needs four integer
        // digits, so 15 becomes 1500.0. The added .0 keeps the value visibly a double.
        out += digits + std::string(int_len - digits.size(), '0') + ".0";
      } else {
        // With 1.25e+01, two of the digits 125 belong before the point, giving 12.5.
        out += digits.substr(0, int_len) + "." + digits.substr(int_len);
      }
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char ebuf[16];
    // The exponent has at least two digits and grows when needed, as in 1e-05 and 1e+100.
    std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    out += ebuf;
  }
  return out;
}

std::string encode(const Settings& s) {
  // Each member's text at its position, then joined in that order.
  std::string members[kSettingsCount];
// The key is the field's name, written without escaping, which a C++ identifier of plain ASCII
// letters, digits and underscores does not need.
#define ORVANTA_WRITE(pos, name, type, def, fallback) \
  members[(pos)-1] = "\"" #name "\": ";               \
  write_value(members[(pos)-1], group.name);
#define ORVANTA_WRITE_GROUP(member, Type, ROWS) \
  {                                             \
    const Type& group = s.member;               \
    ROWS(ORVANTA_WRITE)                         \
  }
  ORVANTA_SETTINGS_GROUPS(ORVANTA_WRITE_GROUP)
#undef ORVANTA_WRITE_GROUP
#undef ORVANTA_WRITE
  std::string out = "{";
  for (int i = 0; i < kSettingsCount; ++i) {
    if (i > 0) out += ", ";
    out += members[i];
  }
  out += "}";
  return out;
}

void decode(std::string_view text, Settings& s, std::vector<std::string>& ignored) {
  // Editors such as Notepad begin a UTF-8 file with a byte-order mark; the
  // JSON after it is read as any other.
  constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // Parsing and the object test both come before the first assignment, so a text that throws
  // leaves `s` as it was.
  const json doc = parse_json(text);
  if (!doc.is_object()) throw Error(std::string("settings file holds ") + kind_of(doc) + ", not an object");
  const Settings defaults{};
  // The lines of ignored members, reported in the file's member order.
  std::optional<std::string> refused[kSettingsCount];
// An absent member and a refused one differ. Without logo_animation_interval the field returns to
// 30000, but with a string in its place the field keeps its present value, even though its row
// says Default. Reasons are stored by position because the groups are visited out of file order.
#define ORVANTA_READ(pos, name, type, def, fallback)                     \
  if (auto it = doc.find(#name); it != doc.end()) {                      \
    std::string why;                                                     \
    type value{def};                                                     \
    if (read_value(*it, value, why) && within_limits(#name, value, why)) \
      group.name = std::move(value);                                     \
    else                                                                 \
      refused[(pos)-1] = "Ignoring setting " #name ": " + why;           \
  } else if ((fallback) == Default) {                                    \
    group.name = fallback_group.name;                                    \
  }
// Supplies the names `group` and `fallback_group` that the row macro uses; the braces let each
// group declare them anew.
#define ORVANTA_READ_GROUP(member, Type, ROWS)    \
  {                                               \
    auto& group = s.member;                       \
    const Type& fallback_group = defaults.member; \
    ROWS(ORVANTA_READ)                            \
  }
  ORVANTA_SETTINGS_GROUPS(ORVANTA_READ_GROUP)
#undef ORVANTA_READ_GROUP
#undef ORVANTA_READ
  for (auto& line : refused)
    if (line) ignored.push_back(std::move(*line));
}

}  // namespace orv::settings
