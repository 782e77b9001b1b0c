#include "structure/numbers.h"

#include <cmath>
#include <cstdio>

#include "structure/fixed_point_text.h"

namespace pagelore {

std::string IntText(int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  return buf;
}

std::string DecimalText(double Value, int Decimals) {
  if (Decimals <= 0) return IntText(RoundToInt64(Value));
  // The product by ten per decimal, each in a double.
  const TScaledValue s = ScaleByPowerOfTen(Value, Decimals, TDecimalProduct::DoubleSteps);
  if (!s.Finite) return "0";
  if (s.Beyond64 || s.Whole >= 9200000000000000000u) {
    // Too large for the fixed-point form: nothing after the point matters.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", Value);
    return buf;
  }
  std::string text(FixedPointRoom(Decimals), '\0');
  text.resize(WriteFixedPoint(s.Negative, s.Rounded, Decimals, text.data()));
  return text;
}

}  // namespace pagelore
