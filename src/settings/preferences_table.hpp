#pragma once
// The preferences beyond the 28 settings of settings.txt, declared once. They
// live in preferences.json beside it. Each row: the member's name in the file
// (which is also the field's name), the C++ type, the default, and the check
// a value read from the file must pass (a value that fails takes the default).
// The reader, the writer and the defaults are all generated from this table;
// a feature that needs a preference adds its row here.
#include <string>

#include "led/config.hpp"

namespace orv {

namespace prefs {

// Checks: true when `v` may be used; otherwise false with the reason.
template <class T>
bool any_value(const T&, std::string&) {
  return true;
}

template <long long Lo, long long Hi>
bool between(const long long& v, std::string& why) {
  if (v >= Lo && v <= Hi) return true;
  why = std::to_string(v) + " is outside " + std::to_string(Lo) + " to " + std::to_string(Hi);
  return false;
}

}  // namespace prefs

#define ORVANTA_PREFERENCES(X)                                          \
  X(led_protocol, led::Protocol, led::Protocol::line, prefs::any_value) \
  X(led_max_per_second, long long, 2, (prefs::between<1, 10>))

struct Preferences {
#define ORVANTA_PREFERENCE_FIELD(name, type, def, check) type name = def;
  ORVANTA_PREFERENCES(ORVANTA_PREFERENCE_FIELD)
#undef ORVANTA_PREFERENCE_FIELD
  bool operator==(const Preferences&) const = default;
};

}  // namespace orv
