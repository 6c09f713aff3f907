#pragma once
// Reading the settings file's JSON into nlohmann::json values.
//
// nlohmann's own parser refuses two kinds of valid JSON text: a number beyond
// the range of a double (1e400) and a \u escape of a lone surrogate
// ("\ud800"). A hand-edited file may hold either, even under a key nobody
// reads, and neither may keep the ticker from starting. This reader accepts
// every JSON text (RFC 8259):
// - an integer that fits 64 bits is an integer (unsigned when not negative,
//   as nlohmann reads it), any other number a double; a number beyond the
//   range of a double reads as plus or minus infinity, one too close to 0 as 0;
// - a \u escape of a lone surrogate reads as U+FFFD;
// - of a key given twice the last counts;
// - nesting is limited by memory only (the reader keeps its own stack).
// Raw bytes in strings must be valid UTF-8.
#include <nlohmann/json.hpp>
#include <string_view>

namespace orv::settings {

// The one JSON value `text` holds. Throws orv::Error ("parse error at line L,
// column C: <what>") when it is not exactly one JSON value with optional
// white space around it.
nlohmann::json parse_json(std::string_view text);

// What kind of value j is, for messages: "null", "an object", "an integer", ...
const char* kind_of(const nlohmann::json& j);

}  // namespace orv::settings
