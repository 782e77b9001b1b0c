// Number helpers shared by the readers and writers: round-half-even, safe
// conversions of doubles taken from hostile files, and the decimal text form.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace pagelore {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline double RoundHalfEven(double v) {
  if (!std::isfinite(v)) return v;
  double r = std::round(v);  // halves away from zero
  if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
  return r;
}

// Saturating conversions: a file may hold 1e300 where an integer is expected.
inline int64_t ClampToInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18) return INT64_MAX;
  if (v <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

inline int64_t RoundToInt64(double v) {
  return ClampToInt64(RoundHalfEven(v));
}

// Low 32 bits of the rounded value, as a 32-bit integer field would keep them.
inline int32_t RoundToInt32Wrap(double v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(RoundToInt64(v))));
}

// Truncation toward zero to 32 bits (saturating).
inline int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Value x 10^Decimals rounded, "." before the last Decimals digits, trailing
// zeros and a bare trailing point removed, "0" for zero.
std::string DecimalText(double Value, int Decimals);

// Decimal integer text of a 64-bit value.
std::string IntText(int64_t v);

}  // namespace pagelore
