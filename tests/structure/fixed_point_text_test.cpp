// The integer formatter against the floating-point forms it replaces, kept here
// as references: the records' one product in extended precision, the object
// write-out's products by ten in doubles, and mode 2's one double product.
// Random values of every magnitude, values that land on halves, and the edges.
#include "structure/fixed_point_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "structure/numbers.h"
#include "text/direct_extractor.h"

namespace pagelore {
namespace {

// The records' formatter as it was, in long double.
std::string ReferenceRecordText(double V, int Decimals) {
  static constexpr long double kPow10[10] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L};
  if (Decimals < 0) Decimals = 0;
  if (Decimals > 9) Decimals = 9;
  const long double scaled = static_cast<long double>(V) * kPow10[Decimals];
  if (!std::isfinite(scaled)) return "0";
  if (std::fabs(scaled) >= 9.2e18L) {
    char buf[kMaxRecordNumberText];
    std::snprintf(buf, sizeof buf, "%.0f", V);
    return buf;
  }
  int64_t k = static_cast<int64_t>(scaled);
  const long double frac = scaled - static_cast<long double>(k);
  if (frac > 0.5L || (frac == 0.5L && (k & 1)))
    ++k;
  else if (frac < -0.5L || (frac == -0.5L && (k & 1)))
    --k;
  if (k == 0) return "0";
  uint64_t mag = k < 0 ? 0 - static_cast<uint64_t>(k) : static_cast<uint64_t>(k);
  std::string digits = std::to_string(mag);
  while (digits.size() < static_cast<size_t>(Decimals) + 1) digits.insert(digits.begin(), '0');
  if (Decimals > 0) digits.insert(digits.end() - Decimals, '.');
  while (Decimals > 0 && digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
  return k < 0 ? "-" + digits : digits;
}

// The object write-out as it was: one product by ten per decimal, in doubles.
std::string ReferenceDecimalText(double Value, int Decimals) {
  if (Decimals <= 0) return IntText(RoundToInt64(Value));
  double scaled = Value;
  for (int i = 0; i < Decimals; ++i) scaled *= 10.0;
  if (!std::isfinite(scaled)) return "0";
  if (std::fabs(scaled) >= 9.2e18) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", Value);
    return buf;
  }
  int64_t a = RoundToInt64(scaled);
  if (a == 0) return "0";
  bool negative = a < 0;
  uint64_t mag = negative ? (0 - static_cast<uint64_t>(a)) : static_cast<uint64_t>(a);
  std::string digits = std::to_string(mag);
  while (digits.size() < static_cast<size_t>(Decimals) + 1) digits.insert(digits.begin(), '0');
  digits.insert(digits.end() - Decimals, '.');
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
  return negative ? "-" + digits : digits;
}

// Mode 2's two decimals as they were: one double product, saturated to 64 bits.
std::string ReferenceTwoDecimalText(double Value) {
  int64_t n = RoundToInt64(Value * 100.0);
  if (n == 0) return "0";
  bool negative = n < 0;
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string digits = std::to_string(mag);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  digits.insert(digits.end() - 2, '.');
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
  return negative ? "-" + digits : digits;
}

std::string RecordText(double V, int Decimals) {
  char buf[kMaxRecordNumberText];
  return std::string(buf, RecordNumberText(V, Decimals, buf));
}

// Values worth a formatter's while: edges, then random ones of every kind.
std::vector<double> Values() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.5,
                           -0.5,
                           1.5,
                           2.5,
                           -2.5,
                           0.25,
                           -0.25,
                           0.125,
                           0.00005,
                           0.00015,
                           0.00025,
                           -0.00005,
                           0.00004,
                           1e-5,
                           -1e-5,
                           72,
                           709.516,
                           94.668,
                           720.616,
                           1.23456,
                           1.005,
                           2.675,
                           12,
                           9.2e14,
                           9.2e14 - 0.5,
                           -9.2e14,
                           919999999999999.9,
                           9.2e16,
                           9.2e16 - 1,
                           9.2e18,
                           92233720368547758.0,
                           92233720368547760.0,
                           -92233720368547760.0,
                           1e20,
                           -1e20,
                           1e63,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           inf,
                           -inf,
                           std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 rng(18);
  std::uniform_real_distribution<double> page(-2000, 2000);
  std::uniform_int_distribution<int64_t> ticks(-20000000, 20000000);
  std::uniform_int_distribution<int> power(0, 12);
  for (int i = 0; i < 100000; ++i) {
    v.push_back(page(rng));
    // Halves of the last kept digit, and values one step beside them.
    double half = (static_cast<double>(ticks(rng)) + 0.5) / std::pow(10.0, power(rng) % 7);
    v.push_back(half);
    v.push_back(std::nextafter(half, inf));
    v.push_back(std::nextafter(half, -inf));
    // Binary fractions, whose products by ten land exactly on halves.
    v.push_back(std::ldexp(static_cast<double>(ticks(rng)), -power(rng)));
    // Any bit pattern: every magnitude and subnormals, most of them around
    // the sizes of page coordinates and the border of 64 bits.
    uint64_t bits = rng();
    if (i % 8) bits = (bits & 0x800FFFFFFFFFFFFFull) | (uint64_t(1023 - 60 + bits % 130) << 52);
    v.push_back(std::bit_cast<double>(bits));
    v.push_back(std::ldexp(static_cast<double>(rng() >> 11), power(rng) * 5 - 20));
  }
  return v;
}

TEST(FixedPointText, RecordNumbersAsInExtendedPrecision) {
  int failures = 0;
  for (double v : Values())
    for (int d : {0, 1, 2, 4, 6, 9}) {
      if (RecordText(v, d) == ReferenceRecordText(v, d)) continue;
      ADD_FAILURE() << v << " with " << d << ": " << RecordText(v, d) << " not " << ReferenceRecordText(v, d);
      if (++failures > 20) return;
    }
  // Decimals outside 0 to 9 take the nearer end.
  EXPECT_EQ(RecordText(1.23456789012, -3), "1");
  EXPECT_EQ(RecordText(1.23456789012, 12), "1.23456789");
}

TEST(FixedPointText, ObjectAndModeTwoNumbersAsInDoubles) {
  int failures = 0;
  for (double v : Values()) {
    for (int d : {1, 2, 4, 7, 12}) {
      if (DecimalText(v, d) == ReferenceDecimalText(v, d)) continue;
      ADD_FAILURE() << v << " with " << d << ": " << DecimalText(v, d) << " not " << ReferenceDecimalText(v, d);
      if (++failures > 20) return;
    }
    if (TwoDecimalText(v) == ReferenceTwoDecimalText(v)) continue;
    ADD_FAILURE() << v << ": " << TwoDecimalText(v) << " not " << ReferenceTwoDecimalText(v);
    if (++failures > 20) return;
  }
}

// Cases where the three roundings of the product part, so each is shown to be
// its own, and the worked examples of the records.
TEST(FixedPointText, EachFormRoundsItsOwnProduct) {
  struct {
    double v;
    int decimals;
    const char* record;
    const char* object;
  } cases[] = {
      {72, 4, "72", "72"},
      {709.516, 4, "709.516", "709.516"},
      {-0.25, 4, "-0.25", "-0.25"},
      {0.00004, 4, "0", "0"},
      {-0.0, 4, "0", "0"},
      {0.00005, 4, "0.0001", "0"},  // the double product rounds to exactly a half: even 0
      {1e15, 4, "1000000000000000", "1000000000000000"},
      {std::numeric_limits<double>::infinity(), 4, "0", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordText(c.v, c.decimals), c.record) << c.v;
    EXPECT_EQ(DecimalText(c.v, c.decimals), c.object) << c.v;
  }
  // Large: the integer text of the value itself; the doubles overflow on the way.
  EXPECT_EQ(RecordText(1e305, 4).size(), 305u);
  EXPECT_EQ(DecimalText(1e305, 4), "0");
  EXPECT_EQ(TwoDecimalText(std::numeric_limits<double>::infinity()), "92233720368547758.07");
  EXPECT_EQ(TwoDecimalText(-1e300), "-92233720368547758.08");
  EXPECT_EQ(TwoDecimalText(std::numeric_limits<double>::quiet_NaN()), "0");
}

}  // namespace
}  // namespace pagelore
