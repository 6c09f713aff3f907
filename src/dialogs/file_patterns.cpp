/*
 * Widens a glob pattern so that each ASCII letter matches in both cases, copying every other byte
 * as it is.
 */
#include "dialogs/file_patterns.hpp"

namespace orv {

std::string any_case_pattern(std::string_view pattern) {
  std::string out;
  // A letter grows to four characters, the longest case.
  out.reserve(pattern.size() * 4);
  for (char c : pattern) {
    const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
    if (!lower && !upper) {
      out += c;
      continue;
    }
    const char l = lower ? c : static_cast<char>(c - 'A' + 'a');
    out += '[';
    out += l;
    out += static_cast<char>(l - 'a' + 'A');
    out += ']';
  }
  return out;
}

}  // namespace orv
