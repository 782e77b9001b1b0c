#include "search_text.h"

#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pagelore::cli {

namespace {

// The letters of U+FB00 + i. U+FB05 is a long s and t: searches want an s.
constexpr const char16_t* kLigatureLetters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};

bool IsLigature(char16_t C) {
  return C >= 0xFB00 && C <= 0xFB06;
}

bool IsLineEnd(char16_t C) {
  return C == u'\r' || C == u'\n';
}

// A space, or a form feed, which the tool writes as a space (so that a form
// feed always means a page break).
bool IsBlank(char16_t C) {
  return C == u' ' || C == u'\f';
}

bool IsSpecial(char16_t C) {
  return C < 0x20 || IsLigature(C);
}

// The first unit at or after From that is a control character (line ends
// among them) or a ligature; N when there is none.
size_t FindSpecial(const char16_t* T, size_t From, size_t N) {
  size_t i = From;
#ifdef __SSE2__
  // Eight units at a time: a lane below 0x20, or within 0xFB00 to 0xFB06.
  const __m128i control = _mm_set1_epi16(0x1F), first = _mm_set1_epi16(static_cast<short>(0xFB00)),
                span = _mm_set1_epi16(6), zero = _mm_setzero_si128();
  for (; N - i >= 8; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + i));
    const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(v, control), zero);
    const __m128i ligature = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first), span), zero);
    if (_mm_movemask_epi8(_mm_or_si128(low, ligature)) != 0) break;
  }
#endif
  while (i < N && !IsSpecial(T[i])) ++i;
  return i;
}

}  // namespace

bool IsReadingMode(int Mode) {
  return Mode == 0 || Mode == 1 || Mode == 7 || Mode == 8;
}

void MakeSearchText(std::u16string& Text) {
  // First, in place and forward, the spaces before line ends: the text
  // between two control characters or ligatures moves as one piece (when
  // anything before it was dropped), and at each line end the spaces just
  // written are taken back. Most pages have no ligature, and this pass is
  // all they cost.
  char16_t* t = Text.data();
  const size_t n = Text.size();
  size_t r = 0, w = 0, extra = 0;
  for (;;) {
    const size_t p = FindSpecial(t, r, n);
    if (w != r) std::memmove(t + w, t + r, (p - r) * sizeof(char16_t));
    w += p - r;
    if (p == n || IsLineEnd(t[p]))
      while (w > 0 && IsBlank(t[w - 1])) --w;
    if (p == n) break;
    const char16_t c = t[p];
    if (IsLigature(c)) extra += kLigatureLetters[c - 0xFB00][2] ? 2 : 1;
    t[w++] = c;
    r = p + 1;
  }
  Text.resize(w);
  if (extra == 0) return;
  // Then the ligatures, back to front into the grown string, so that nothing
  // is written before it is read.
  const size_t m = Text.size();
  Text.resize(m + extra);
  t = Text.data();
  size_t out = m + extra;
  for (size_t i = m; i-- > 0;) {
    const char16_t c = t[i];
    if (!IsLigature(c)) {
      t[--out] = c;
      continue;
    }
    const char16_t* letters = kLigatureLetters[c - 0xFB00];
    size_t k = letters[2] ? 3 : 2;
    while (k-- > 0) t[--out] = letters[k];
  }
}

}  // namespace pagelore::cli
