#pragma once
// The settings file's text: one JSON object on one line, pure ASCII.
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_table.hpp"

namespace orv::settings {

// The exact one-line form: members in table order, ", " between members,
// ": " after keys, no line end. Non-ASCII and control characters are written
// as lower-case \uXXXX escapes (surrogate pairs beyond U+FFFF); numbers with a
// fractional part in the shortest form that reads back to the same double.
std::string encode(const Settings& s);

// Applies a settings text onto `s`. A member that is present sets its field;
// a missing one falls back as the table says. A member whose JSON value the
// field's type cannot hold (also a number beyond a double, which reads as
// infinity), or a font size beyond layout::kMaxFontSize, keeps the field as
// it was and adds a line
// "Ignoring setting {key}: {reason}" to `ignored`. Unknown keys are ignored;
// of a key given twice the last counts. Any JSON text is read (json_reader.hpp),
// also after a UTF-8 byte-order mark.
// Throws orv::Error when the text is not JSON or holds something other than
// an object.
void decode(std::string_view text, Settings& s, std::vector<std::string>& ignored);

// JSON string literal of `s` (UTF-8 in), as the writer escapes it.
std::string quote(std::string_view s);
// Shortest round-trip form of a double, always with a fractional part or an
// exponent (0.85, 1.0, 1e-05).
std::string format_double(double v);

}  // namespace orv::settings
