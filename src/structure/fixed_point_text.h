// Fixed-point decimal text of doubles from integer arithmetic: Value x 10^N
// rounded to an integer (halves to the even neighbour), "." before the last N
// digits, trailing zeros and a bare point removed, "0" for zero. The product is
// first rounded the way the floating-point form of each text rounds it, so
// the digits are the same as that form's on every value, on every machine,
// whatever the floating-point unit is set to.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace pagelore {

// How Value x 10^N is rounded before it is rounded to an integer.
enum class TDecimalProduct {
  Extended,     // one product to 64 significant bits (x87 extended precision)
  Double,       // one product to a double
  DoubleSteps,  // N products by ten, each to a double
};

// |Value x 10^N| after that rounding, as integers.
struct TScaledValue {
  bool Negative = false;
  // False when Value is not finite, or a double product overflowed.
  bool Finite = true;
  // |product| >= 2^64: Whole and Rounded say nothing.
  bool Beyond64 = false;
  uint64_t Whole = 0;    // |product| rounded down
  uint64_t Rounded = 0;  // |product| to the nearest integer, halves to even
};
TScaledValue ScaleByPowerOfTen(double Value, int Decimals, TDecimalProduct Product);

// The digits of Magnitude with "." before the last Decimals of them (zero
// padded), trailing zeros and a bare point removed, "-" in front when
// Negative; "0" for a zero Magnitude. Buf takes FixedPointRoom(Decimals)
// bytes.
size_t WriteFixedPoint(bool Negative, uint64_t Magnitude, int Decimals, char* Buf);
constexpr size_t FixedPointRoom(int Decimals) {
  return Decimals < 10 ? 32 : static_cast<size_t>(Decimals) + 24;
}

// The numbers of the page records (N from 0 to 9; outside, the nearer end):
// one extended product; a value whose product reaches 9.2e18 is written as
// its own integer text (no digits after the point), a value that is not
// finite as "0".
// Room for the integer text of the largest double and its sign.
constexpr size_t kMaxRecordNumberText = 320;
size_t RecordNumberText(double Value, int Decimals, char* Buf);

// The sign and the rounded |Value x 10^Decimals| whose digits
// RecordNumberText writes (WriteFixedPoint of the two), for the values one
// double product decides: Decimals from 0 to 9, a product below 2^40 and not
// on a half. False for the others. Values that differ only in their last bits
// mostly share their digits, so records find a number's text again by these.
inline bool RecordNumberMagnitude(double Value, int Decimals, bool& Negative, uint64_t& Magnitude) {
#if FLT_EVAL_METHOD == 0
  // Below 2^40 a half is a double (and an extended value), and any rounding
  // of the exact product, to 53 bits or to 64, in any direction, stays on its
  // side of the half or lands on it: the integer it rounds to is the
  // extended product's. A product on a half goes the exact way.
  constexpr double kTens[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (Decimals < 0 || Decimals > 9) return false;
  const double a = std::fabs(Value) * kTens[Decimals];
  if (!(a < 0x1p40)) return false;  // also NaN
  // Signed conversions, which cost less and are exact below 2^40.
  const int64_t k = static_cast<int64_t>(a);
  const double f = a - static_cast<double>(k);  // exact
  if (f == 0.5) return false;
  Negative = std::signbit(Value);
  Magnitude = static_cast<uint64_t>(k) + (f > 0.5 ? 1 : 0);
  return true;
#else
  (void)Value, (void)Decimals, (void)Negative, (void)Magnitude;
  return false;
#endif
}

}  // namespace pagelore
