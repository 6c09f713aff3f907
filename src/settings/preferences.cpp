/*
 * Turns the preferences text into typed fields and back, driven by one table macro that is
 * expanded three times: to recognise a key, to read it and to write it. Decoding starts from the
 * defaults and overrides a field only with a value that passes both its reader and its check;
 * members outside the table are carried along and written back after the known ones. Loading,
 * changing and saving at close share a held flag, which keeps a file that could not be read from
 * being overwritten merely because the program ends.
 */
#include "settings/preferences.hpp"

#include <climits>
#include <cmath>

#include "settings/atomic_file.hpp"
#include "ticker/text_file.hpp"
#include "util/console.hpp"
#include "util/error.hpp"

namespace orv::settings {
namespace {

using Json = nlohmann::ordered_json;

std::string kind_of(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    default: return "something else";
  }
}

std::string expected(const char* what, const Json& j) {
  return std::string("expected ") + what + ", got " + kind_of(j);
}

// Readers, one per field type: false with the reason when the value cannot
// be held. The table may not use every type at a time: [[maybe_unused]].
bool read_value(const Json& j, long long& out, std::string& why) {
  // is_number_integer() is true for unsigned values too, so they are excluded here and get their
  // own range check below. The parser stores non-negative integers as unsigned:
  // 9223372036854775808 arrives there and is refused, one less is accepted.
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    out = j.get<long long>();
    return true;
  }
  if (j.is_number_unsigned()) {
    if (j.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX))
      return why = "integer out of range", false;
    out = static_cast<long long>(j.get<unsigned long long>());
    return true;
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // A whole number in float form is accepted: 3.0 gives 3, 3.5 is refused. The 9e18 bound lies
    // just under the long long limit, so the cast below cannot overflow.
    if (std::isfinite(d) && d != std::floor(d)) return why = expected("an integer", j), false;
    if (!std::isfinite(d) || std::fabs(d) >= 9e18) return why = "integer out of range", false;
    out = static_cast<long long>(d);
    return true;
  }
  why = expected("an integer", j);
  return false;
}

[[maybe_unused]] bool read_value(const Json& j, bool& out, std::string& why) {
  if (!j.is_boolean()) return why = expected("a boolean", j), false;
  out = j.get<bool>();
  return true;
}

[[maybe_unused]] bool read_value(const Json& j, std::string& out, std::string& why) {
  if (!j.is_string()) return why = expected("a string", j), false;
  out = j.get<std::string>();
  return true;
}

// A closed set: one of its names.
template <class E>
requires std::is_enum_v<E>
bool read_value(const Json& j, E& out, std::string& why) {
  if (!j.is_string()) return why = expected("a string", j), false;
  const auto& text = j.get_ref<const std::string&>();
  if (auto v = value_named<E>(text)) {
    out = *v;
    return true;
  }
  why = "\"" + text + "\" is not one of";
  // E{} only selects the overload of names_of; its value is not used. For LogoMode the message
  // ends: is not one of "rotation" "upward_scroll" "none".
  for (const auto& n : names_of(E{})) why += std::string(" \"") + std::string(n.name) + "\"";
  return false;
}

void write_value(Json& j, long long v) { j = v; }
[[maybe_unused]] void write_value(Json& j, bool v) { j = v; }
[[maybe_unused]] void write_value(Json& j, const std::string& v) { j = v; }
template <class E>
requires std::is_enum_v<E>
void write_value(Json& j, E v) { j = std::string(name_of(v)); }

bool is_known_member(const std::string& key) {
#define ORVANTA_IS_KNOWN(name, type, def, check) \
  if (key == #name) return true;
  ORVANTA_PREFERENCES(ORVANTA_IS_KNOWN)
#undef ORVANTA_IS_KNOWN
  return false;
}

}  // namespace

// Text that is not JSON, or not an object, throws before p and kept are reset, so both keep their
// former contents. A single bad value does not throw: it adds a line to ignored, and the other
// members are still read.
void decode_preferences(std::string_view text, Preferences& p, KeptMembers& kept, std::vector<std::string>& ignored) {
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    // Without the library's "[json.exception.parse_error.101] " tag.
    std::string what = e.what();
    // Cuts up to and including the first "] ", but only when the text begins with "[json.", so
    // brackets in any other message survive.
    if (auto tag = what.find("] "); what.rfind("[json.", 0) == 0 && tag != std::string::npos) what.erase(0, tag + 2);
    throw Error(what);
  }
  if (!doc.is_object()) throw Error("preferences file holds " + kind_of(doc) + ", not an object");
  p = Preferences{};
  kept = KeptMembers::object();
#define ORVANTA_READ(name, type, def, check)                                              \
  if (auto it = doc.find(#name); it != doc.end()) {                                       \
    std::string why;                                                                      \
    type value{def};                                                                      \
    if (read_value(*it, value, why) && check(value, why))                                 \
      p.name = value;                                                                     \
    else                                                                                  \
      ignored.push_back("Ignoring preference " #name ": " + why + "; using the default"); \
  }
  // Each row reads into a local value, so a refused one never reaches p, which keeps its default.
  // A key that is absent adds no line; one present with null does if its reader refuses null.
  ORVANTA_PREFERENCES(ORVANTA_READ)
#undef ORVANTA_READ
  for (auto& [key, value] : doc.items())
    if (!is_known_member(key)) kept[key] = value;
}

std::string encode_preferences(const Preferences& p, const KeptMembers& kept) {
  Json doc = Json::object();
#define ORVANTA_WRITE(name, type, def, check) write_value(doc[#name], p.name);
  ORVANTA_PREFERENCES(ORVANTA_WRITE)
#undef ORVANTA_WRITE
  for (auto& [key, value] : kept.items())
    if (!is_known_member(key)) doc[key] = value;
  // The replace handler writes U+FFFD for bytes that are not valid UTF-8; the default handler
  // would throw and the whole save would fail over one string.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::filesystem::path preferences_file_beside(const std::filesystem::path& settings_file) {
  return settings_file.parent_path() / "preferences.json";
}

void PreferencesFile::load(Preferences& p) {
  remove_stale_temporaries(path_);
  std::error_code ec;
  // Without a file, p stays as the caller passed it and nothing is held, so the save at close
  // creates the file.
  if (!std::filesystem::exists(path_, ec)) return;
  std::vector<std::string> ignored;
  try {
    decode_preferences(text_file::read_bytes(path_), p, kept_, ignored);
  } catch (const std::exception& e) {
    p = Preferences{};
    kept_ = KeptMembers::object();
    // Stops save_at_close from replacing the unreadable file with defaults.
    held_ = true;
    console_line(std::string("Error reading preferences: ") + e.what() +
                 " (using the defaults; the file is left as it is until a preference is changed)");
    return;
  }
  for (const auto& line : ignored) console_line(line);
}

void PreferencesFile::changed(const Preferences& p) {
  // Cleared before the write, so even if this write fails, the save at close tries again.
  held_ = false;
  write(p);
}

// Empty both when the file was written and when it is held; otherwise the error line, already
// printed to the console.
std::optional<std::string> PreferencesFile::save_at_close(const Preferences& p) {
  if (held_) return std::nullopt;
  return write(p);
}

std::optional<std::string> PreferencesFile::write(const Preferences& p) {
  try {
    replace_file(path_, encode_preferences(p, kept_));
  } catch (const std::exception& e) {
    std::string line = std::string("Error saving preferences: ") + e.what();
    console_line(line);
    return line;
  }
  return std::nullopt;
}

}  // namespace orv::settings
