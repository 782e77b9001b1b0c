// Counts over shown bytes and decoded units, sixteen bytes (eight units) at
// a time where SSE2 is there: mode 0 decodes a string in one pass and asks
// these apart, which costs less than a test at every byte.
#pragma once

#include <algorithm>
#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pagelore {

// How many of the N bytes are 32.
inline size_t CountSpaces(const unsigned char* B, size_t N) {
  size_t count = 0, i = 0;
#ifdef __SSE2__
  const __m128i space = _mm_set1_epi8(32);
  while (N - i >= 16) {
    // Byte counters, summed before they can overflow.
    const size_t rounds = std::min<size_t>((N - i) / 16, 255);
    __m128i counts = _mm_setzero_si128();
    for (size_t r = 0; r < rounds; ++r, i += 16)
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(B + i)), space));
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < N; ++i) count += B[i] == 32;
  return count;
}

// Whether any of the N units is Unit.
inline bool ContainsUnit(const char16_t* U, size_t N, char16_t Unit) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i unit = _mm_set1_epi16(static_cast<short>(Unit));
  __m128i seen = _mm_setzero_si128();
  for (; N - i >= 8; i += 8)
    seen = _mm_or_si128(seen, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(U + i)), unit));
  if (_mm_movemask_epi8(seen) != 0) return true;
#endif
  for (; i < N; ++i)
    if (U[i] == Unit) return true;
  return false;
}

}  // namespace pagelore
