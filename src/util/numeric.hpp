#pragma once
// Conversions from floating point to integers that are defined for every
// value: a plain cast of a double beyond the integer's range (or of NaN) is
// undefined behaviour.
#include <cmath>
#include <limits>

namespace orv {

// `v` rounded toward zero, within int's range; NaN gives 0.
constexpr int saturate_to_int(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// The same within long long's range.
constexpr long long saturate_to_llong(double v) {
  if (!(v == v)) return 0;
  // 2^63 is the first double above the range; the largest below it fits.
  if (v >= 9223372036854775808.0) return std::numeric_limits<long long>::max();
  if (v < -9223372036854775808.0) return std::numeric_limits<long long>::min();
  return static_cast<long long>(v);
}

}  // namespace orv
