#include "structure/fixed_point_text.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace pagelore {

namespace {

// Products need up to 53 + 30 bits: two words, no compiler extension (the
// 32-bit builds have no 128-bit integer).
struct TWide {
  uint64_t Hi = 0, Lo = 0;
};

inline TWide Multiply(uint64_t A, uint32_t B) {
  const uint64_t low = (A & 0xFFFFFFFFu) * B;
  const uint64_t high = (A >> 32) * B;
  TWide r;
  r.Lo = low + (high << 32);
  r.Hi = (high >> 32) + (r.Lo < low ? 1 : 0);
  return r;
}

// std::bit_width gives an unsigned count: kept as int, since exponents are signed.
inline int BitWidth(uint64_t V) {
  return static_cast<int>(std::bit_width(V));
}

// V rounded to Bits significant bits (nearest, ties to even), as a floating-
// point unit rounds a product; Exponent grows by the bits dropped.
template <int Bits>
inline uint64_t RoundToBits(const TWide& V, int& Exponent) {
  const int n = V.Hi ? 64 + BitWidth(V.Hi) : BitWidth(V.Lo);
  if (n <= Bits) return V.Lo;
  const int drop = n - Bits;  // at most 43: V < 2^96 and Bits >= 53
  uint64_t q = (V.Lo >> drop) | (V.Hi << (64 - drop));
  const uint64_t rest = V.Lo & ((uint64_t(1) << drop) - 1);
  const uint64_t half = uint64_t(1) << (drop - 1);
  Exponent += drop;
  if (rest > half || (rest == half && (q & 1))) {
    ++q;
    // Carried into a new top bit: one bit more to drop.
    bool carried;
    if constexpr (Bits == 64)
      carried = q == 0;
    else
      carried = q == (uint64_t(1) << Bits);
    if (carried) {
      q = uint64_t(1) << (Bits - 1);
      ++Exponent;
    }
  }
  return q;
}

// A double's largest binary exponent: values of 2^1024 and above overflow.
constexpr int kDoubleExponentEnd = 1024;

inline bool DoubleOverflows(uint64_t Mantissa, int Exponent) {
  return Mantissa && BitWidth(Mantissa) + Exponent > kDoubleExponentEnd;
}

constexpr uint32_t kPowersOfTen[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Products from 9.2e18 up are written as the integer text of the value.
constexpr uint64_t kLargeProduct = 9200000000000000000u;

// |Value| x Ten, rounded as Product says, then to an integer. Steps is the
// number of products by ten for DoubleSteps.
template <TDecimalProduct Product>
inline TScaledValue Scale(double Value, uint32_t Ten, int Steps) {
  TScaledValue r;
  const uint64_t bits = std::bit_cast<uint64_t>(Value);
  r.Negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t m = bits & ((uint64_t(1) << 52) - 1);
  if (biased == 0x7FF) {
    r.Finite = false;
    return r;
  }
  // Value = m x 2^e exactly.
  int e = biased == 0 ? -1074 : biased - 1075;
  if (biased != 0) m |= uint64_t(1) << 52;
  if (m == 0) return r;

  if constexpr (Product == TDecimalProduct::Extended) {
    m = RoundToBits<64>(Multiply(m, Ten), e);
  } else if constexpr (Product == TDecimalProduct::Double) {
    m = RoundToBits<53>(Multiply(m, Ten), e);
    if (DoubleOverflows(m, e)) r.Finite = false;
  } else {
    for (int i = 0; i < Steps && r.Finite; ++i) {
      m = RoundToBits<53>(Multiply(m, 10), e);
      if (DoubleOverflows(m, e)) r.Finite = false;
    }
  }
  if (!r.Finite) return r;

  if (e >= 0) {
    if (BitWidth(m) + e > 64) {
      r.Beyond64 = true;
      return r;
    }
    r.Whole = r.Rounded = m << e;
    return r;
  }
  const int shift = -e;
  if (shift > 64) return r;  // below 2^64 x 2^-65: under one half, so zero
  if (shift == 64) {
    // Below one: one when above a half, a half itself goes to even zero.
    r.Rounded = m > (uint64_t(1) << 63) ? 1 : 0;
    return r;
  }
  r.Whole = m >> shift;
  const uint64_t rest = m & ((uint64_t(1) << shift) - 1);
  const uint64_t half = uint64_t(1) << (shift - 1);
  r.Rounded = r.Whole + ((rest > half || (rest == half && (r.Whole & 1))) ? 1 : 0);
  return r;
}

// Two decimal digits at a time: "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10^0 to 10^19.
constexpr auto kPowersOfTen64 = [] {
  std::array<uint64_t, 20> p{};
  uint64_t v = 1;
  for (uint64_t& x : p) {
    x = v;
    v *= 10;  // wraps once, after the last
  }
  return p;
}();

// How many decimal digits V has (V > 0): from its bit width (1233 / 4096 is
// just above log10 2), one more when it reaches the next power of ten.
inline int DigitCount(uint64_t V) {
  const int t = (BitWidth(V) * 1233) >> 12;
  return t + (V >= kPowersOfTen64[t] ? 1 : 0);
}

// The Count lowest decimal digits of V (zero padded) written so that they end
// at End. Stores only, right to left, so nothing written is read again.
inline void WriteDigitsBefore(char* End, uint64_t V, int Count) {
  while (Count >= 2 && V > UINT32_MAX) {
    End -= 2;
    std::memcpy(End, kDigitPairs + static_cast<size_t>(V % 100) * 2, 2);
    V /= 100;
    Count -= 2;
  }
  // The rest in 32 bits, where a division by a constant costs less.
  uint32_t v = static_cast<uint32_t>(V);
  for (; Count >= 2; Count -= 2) {
    End -= 2;
    std::memcpy(End, kDigitPairs + static_cast<size_t>(v % 100) * 2, 2);
    v /= 100;
  }
  if (Count == 1) *--End = static_cast<char>('0' + v % 10);
}

// WriteFixedPoint for a known number of decimals (D from 0 to 9).
template <int D>
size_t WriteFixed(bool Negative, uint64_t Magnitude, char* Buf) {
  if (Magnitude == 0) {
    Buf[0] = '0';
    return 1;
  }
  constexpr uint32_t kScale = kPowersOfTen[D];
  const uint64_t whole = Magnitude / kScale;
  uint32_t fraction = static_cast<uint32_t>(Magnitude - whole * kScale);
  char* out = Buf;
  if (Negative) *out++ = '-';
  // Most numbers on a page have up to four digits before the point.
  auto upToTwo = [&](uint32_t V) {
    if (V < 10) {
      *out++ = static_cast<char>('0' + V);
    } else {
      std::memcpy(out, kDigitPairs + V * 2, 2);
      out += 2;
    }
  };
  if (whole < 100) {
    upToTwo(static_cast<uint32_t>(whole));
  } else if (whole < 10000) {
    upToTwo(static_cast<uint32_t>(whole) / 100);
    std::memcpy(out, kDigitPairs + (whole % 100) * 2, 2);
    out += 2;
  } else {
    const int wholeDigits = DigitCount(whole);
    out += wholeDigits;
    WriteDigitsBefore(out, whole, wholeDigits);
  }
  if constexpr (D > 0 && D <= 8 && std::endian::native == std::endian::little) {
    if (fraction != 0) {
      // The D digits as the bytes of one word, the first in the lowest; the
      // trailing zeros are the word's top bytes that hold a zero digit.
      uint64_t word = 0;
      int at = D;
      for (; at >= 2; at -= 2) {
        uint16_t pair;
        std::memcpy(&pair, kDigitPairs + (fraction % 100) * 2, 2);
        fraction /= 100;
        word |= uint64_t(pair) << (8 * (at - 2));
      }
      if (at == 1) word |= '0' + fraction;
      constexpr int kUnused = 64 - 8 * D;
      const uint64_t values = word - (0x3030303030303030u >> kUnused);  // each byte its digit
      const int zeros = (std::countl_zero(values) - kUnused) / 8;
      *out++ = '.';
      std::memcpy(out, &word, D);
      out += D - zeros;
    }
  } else if constexpr (D > 0) {
    if (fraction != 0) {
      // The trailing zeros are not written.
      int kept = D;
      while (fraction % 10 == 0) {
        fraction /= 10;
        --kept;
      }
      *out++ = '.';
      out += kept;
      WriteDigitsBefore(out, fraction, kept);
    }
  }
  return static_cast<size_t>(out - Buf);
}

template <int D>
size_t RecordText(double Value, char* Buf) {
  // One product in doubles decides most values.
  bool negative = false;
  uint64_t magnitude = 0;
  if (RecordNumberMagnitude(Value, D, negative, magnitude)) return WriteFixed<D>(negative, magnitude, Buf);
  const TScaledValue s = Scale<TDecimalProduct::Extended>(Value, kPowersOfTen[D], 0);
  if (!s.Finite) {
    Buf[0] = '0';
    return 1;
  }
  if (s.Beyond64 || s.Whole >= kLargeProduct) {
    // Beyond 64 bits nothing after the point is kept.
    int n = std::snprintf(Buf, kMaxRecordNumberText, "%.0f", Value);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  return WriteFixed<D>(s.Negative, s.Rounded, Buf);
}

}  // namespace

TScaledValue ScaleByPowerOfTen(double Value, int Decimals, TDecimalProduct Product) {
  if (Decimals < 0) Decimals = 0;
  const uint32_t ten = kPowersOfTen[Decimals > 9 ? 9 : Decimals];
  switch (Product) {
    case TDecimalProduct::Extended: return Scale<TDecimalProduct::Extended>(Value, ten, 0);
    case TDecimalProduct::Double: return Scale<TDecimalProduct::Double>(Value, ten, 0);
    case TDecimalProduct::DoubleSteps: break;
  }
  return Scale<TDecimalProduct::DoubleSteps>(Value, ten, Decimals);
}

size_t WriteFixedPoint(bool Negative, uint64_t Magnitude, int Decimals, char* Buf) {
  switch (Decimals) {
    case 1: return WriteFixed<1>(Negative, Magnitude, Buf);
    case 2: return WriteFixed<2>(Negative, Magnitude, Buf);
    case 3: return WriteFixed<3>(Negative, Magnitude, Buf);
    case 4: return WriteFixed<4>(Negative, Magnitude, Buf);
    case 5: return WriteFixed<5>(Negative, Magnitude, Buf);
    case 6: return WriteFixed<6>(Negative, Magnitude, Buf);
    case 7: return WriteFixed<7>(Negative, Magnitude, Buf);
    case 8: return WriteFixed<8>(Negative, Magnitude, Buf);
    case 9: return WriteFixed<9>(Negative, Magnitude, Buf);
    default: break;
  }
  if (Decimals <= 0) return WriteFixed<0>(Negative, Magnitude, Buf);
  // More decimals than a 32-bit fraction holds: "0." and the padded digits
  // when the point comes before them all, else the digits with the point.
  if (Magnitude == 0) {
    Buf[0] = '0';
    return 1;
  }
  const std::string digits = std::to_string(Magnitude);
  const size_t decimals = static_cast<size_t>(Decimals);
  const size_t kept = digits.find_last_not_of('0') + 1;  // the first digit is not zero
  size_t out = 0;
  if (Negative) Buf[out++] = '-';
  if (digits.size() <= decimals) {
    const size_t zeros = decimals - digits.size();
    Buf[out++] = '0';
    Buf[out++] = '.';
    std::memset(Buf + out, '0', zeros);
    out += zeros;
    std::memcpy(Buf + out, digits.data(), kept);
    return out + kept;
  }
  const size_t whole = digits.size() - decimals;
  std::memcpy(Buf + out, digits.data(), whole);
  out += whole;
  if (kept > whole) {
    Buf[out++] = '.';
    std::memcpy(Buf + out, digits.data() + whole, kept - whole);
    out += kept - whole;
  }
  return out;
}

size_t RecordNumberText(double Value, int Decimals, char* Buf) {
  switch (Decimals) {
    case 1: return RecordText<1>(Value, Buf);
    case 2: return RecordText<2>(Value, Buf);
    case 3: return RecordText<3>(Value, Buf);
    case 4: return RecordText<4>(Value, Buf);
    case 5: return RecordText<5>(Value, Buf);
    case 6: return RecordText<6>(Value, Buf);
    case 7: return RecordText<7>(Value, Buf);
    case 8: return RecordText<8>(Value, Buf);
    default: break;
  }
  return Decimals <= 0 ? RecordText<0>(Value, Buf) : RecordText<9>(Value, Buf);
}

}  // namespace pagelore
