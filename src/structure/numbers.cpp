#include "structure/numbers.h"

#include <cmath>
#include <cstdio>

namespace pagelore {

std::string IntText(int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  return buf;
}

std::string DecimalText(double Value, int Decimals) {
  if (Decimals <= 0) return IntText(RoundToInt64(Value));
  double scaled = Value;
  for (int i = 0; i < Decimals; ++i) scaled *= 10.0;
  if (!std::isfinite(scaled)) return "0";
  if (std::fabs(scaled) >= 9.2e18) {
    // Too large for the fixed-point form: nothing after the point matters.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", Value);
    return buf;
  }
  int64_t a = RoundToInt64(scaled);
  if (a == 0) return "0";
  bool negative = a < 0;
  // Magnitude as unsigned so INT64_MIN does not overflow.
  uint64_t mag = negative ? (0 - static_cast<uint64_t>(a)) : static_cast<uint64_t>(a);
  std::string digits = std::to_string(mag);
  while (digits.size() < static_cast<size_t>(Decimals) + 1) digits.insert(digits.begin(), '0');
  digits.insert(digits.end() - Decimals, '.');
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
  return negative ? "-" + digits : digits;
}

}  // namespace pagelore
