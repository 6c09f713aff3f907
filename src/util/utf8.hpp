#pragma once
// UTF-8 rules shared by the settings writer, the text file source, the
// single-instance channel and the RTF reader.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv::utf8 {

// Length of the valid sequence that starts at s[i], setting cp; 0 when the
// byte there begins no valid sequence. i < s.size().
size_t decode_at(std::string_view s, size_t i, char32_t& cp);

// Appends the UTF-8 form of cp; a surrogate or a value above U+10FFFF
// appends U+FFFD.
void append(std::string& out, char32_t cp);

// Calls fn with each code point; an invalid sequence gives U+FFFD per bad byte.
void for_each_code_point(std::string_view s, const std::function<void(char32_t)>& fn);

// Byte offset and reason of the first invalid sequence, or nullopt when `s`
// is valid UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
struct Invalid {
  size_t offset;
  std::string reason;
};
std::optional<Invalid> validate(std::string_view s);

// `s` with every byte that does not belong to a valid sequence dropped.
std::string drop_invalid(std::string_view s);

// White space: U+0009-000D, U+001C-0020, U+0085, U+00A0, U+1680,
// U+2000-200A, U+2028, U+2029, U+202F, U+205F and U+3000. NUL, U+180E and the
// zero-width characters are not white space.
bool is_space(char32_t cp);

// `s` (valid UTF-8) without leading and trailing white space.
std::string_view trim(std::string_view s);

}  // namespace orv::utf8
