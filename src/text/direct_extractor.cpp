#include "text/direct_extractor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "structure/fixed_point_text.h"
#include "structure/numbers.h"
#include "text/direct_scan.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pagelore {

TPDFExtractor::TPDFExtractor(TPDFDictionary* Resources, TPDFFontCollection& FontCollection,
                             TDirectFontRecords* DirectFonts)
    : PageResources_(Resources),
      FontCollection_(FontCollection),
      DirectFonts_(DirectFonts ? *DirectFonts : OwnDirectFonts_) {}

std::u16string TPDFExtractor::ExtractText(std::string_view Content, int Mode) {
  FontResources_ = As<TPDFDictionary>(DictGet(PageResources_, "Font", true));
  if (Mode != 0 && Mode != 2) Mode = -1;
  TPageBox box;
  const bool haveBox = Page_ && VisiblePageBox(Page_, box);
  TDirectScan scan(*this, FontCollection_, Content, Mode, haveBox ? &box : nullptr);
  return scan.Run(Page_);
}

TOptionalContent& TPDFExtractor::OptionalContent() {
  if (!OptionalContent_) OptionalContent_.emplace(Catalog_);
  return *OptionalContent_;
}

const std::string& TPDFExtractor::LookupBaseFont(std::string_view Name) {
  return LookupBaseFont(PageResources_, Name);
}

const std::string& TPDFExtractor::LookupBaseFont(TPDFDictionary* Resources, std::string_view Name) {
  std::string key;
  if (Resources != PageResources_) {
    // A form's fonts are its own: the key starts with the resources it names them in.
    char where[32];
    std::snprintf(where, sizeof where, "%p:", static_cast<const void*>(Resources));
    key = where;
  }
  key += Name;
  for (char& ch : key)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  auto it = FontNameCache_.find(key);
  if (it != FontNameCache_.end()) return it->second;
  std::string base;
  TPDFDictionary* fonts = As<TPDFDictionary>(DictGet(Resources, "Font", true));
  TPDFDictionary* font = As<TPDFDictionary>(DictGet(fonts, Name, true));
  if (TPDFName* n = As<TPDFName>(DictGet(font, "BaseFont", true))) base = n->Value;
  return FontNameCache_.emplace(std::move(key), std::move(base)).first->second;
}

TPDFIndRef* TPDFExtractor::FontRefByName(std::string_view Name) const {
  return As<TPDFIndRef>(FontResources_ ? FontResources_->Get(Name) : nullptr);
}

std::string TwoDecimalText(double Value) {
  // One product in a double, rounded and held in 64 bits (saturating).
  const TScaledValue s = ScaleByPowerOfTen(Value, 2, TDecimalProduct::Double);
  constexpr uint64_t kTop = uint64_t(1) << 63;
  uint64_t magnitude = s.Rounded;
  if (std::isnan(Value))
    magnitude = 0;
  else if (!s.Finite || s.Beyond64 || s.Rounded >= kTop)
    magnitude = s.Negative ? kTop : kTop - 1;
  char buf[FixedPointRoom(2)];
  return std::string(buf, WriteFixedPoint(s.Negative, magnitude, 2, buf));
}

namespace {

constexpr uint64_t Units4(char16_t A, char16_t B, char16_t C, char16_t D) {
  return uint64_t(A) << 48 | uint64_t(B) << 32 | uint64_t(C) << 16 | D;
}

// The first unit from From on that is a line feed or U+0000; End when none is.
// Eight units at a time with SSE2, else four: most text runs long between line feeds.
size_t NextLineFeedOrNul(const char16_t* d, size_t From, size_t End) {
  constexpr uint64_t kOnes = 0x0001000100010001ull, kHigh = 0x8000800080008000ull, kLf = 0x000A000A000A000Aull;
  size_t i = From;
#ifdef __SSE2__
  const __m128i lineFeed = _mm_set1_epi16(u'\n'), nul = _mm_setzero_si128();
  for (; End - i >= 8; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const unsigned found =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lineFeed), _mm_cmpeq_epi16(v, nul))));
    if (found != 0) return i + static_cast<size_t>(std::countr_zero(found) / 2);
  }
#endif
  for (; i + 4 <= End; i += 4) {
    uint64_t v;
    std::memcpy(&v, d + i, sizeof v);
    const uint64_t lf = v ^ kLf;
    if (((v - kOnes) & ~v & kHigh) | ((lf - kOnes) & ~lf & kHigh)) break;
  }
  for (; i < End; ++i)
    if (d[i] == u'\n' || d[i] == 0) return i;
  return End;
}

}  // namespace

void FinishExtractedText(std::u16string& Text) {
  // One pass in place, as two rewriting steps in a row: the first drops
  // "space CR LF" after a CR LF; what it keeps goes straight on to the
  // second, which drops two of three line breaks in a row (its own output
  // is the text written so far). The first step decides by its own last four
  // characters (History, the latest lowest), which the second may since have
  // dropped. U+0000 is written as a space, and leading spaces are never
  // written: no rewrite can reach back before them.
  char16_t* d = Text.data();
  const size_t n = Text.size();
  constexpr uint64_t kSpaceCr = Units4(u'\r', u'\n', u' ', u'\r');
  uint64_t history = 0;  // zero is none of the characters the steps look for
  size_t r = 0, w = 0;
  for (; r < n && (d[r] == u' ' || d[r] == 0); ++r) history = history << 16 | d[r];
  while (r < n) {
    const size_t p = NextLineFeedOrNul(d, r, n);
    if (p > r) {
      const size_t len = p - r;
      if (w != r) std::char_traits<char16_t>::move(d + w, d + r, len);
      w += len;
      if (len >= 4) {
        history = Units4(d[w - 4], d[w - 3], d[w - 2], d[w - 1]);
      } else {
        for (size_t k = w - len; k < w; ++k) history = history << 16 | d[k];
      }
      r = p;
      if (r == n) break;
    }
    const char16_t c = d[r++];
    if (c == 0) {
      history <<= 16;
      d[w++] = u' ';
    } else if (history == kSpaceCr) {
      // "CR LF space CR LF": the space and CR go again; the first step ends with the CR LF kept.
      w -= 2;
      history = Units4(0, 0, u'\r', u'\n');
    } else {
      history = history << 16 | c;
      d[w++] = c;
      if (w >= 6 && d[w - 2] == u'\r' && d[w - 3] == u'\n' && d[w - 4] == u'\r' && d[w - 5] == u'\n' &&
          d[w - 6] == u'\r')
        w -= 4;
    }
  }
  while (w > 0 && d[w - 1] == u' ') --w;
  Text.resize(w);
}

}  // namespace pagelore
