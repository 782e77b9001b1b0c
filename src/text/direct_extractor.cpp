#include "text/direct_extractor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "structure/fixed_point_text.h"
#include "structure/numbers.h"
#include "text/direct_scan.h"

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

// One rewrite pass in place: text between line feeds moves as a block, and at
// each line feed the pattern that ends there (a line feed of Keep units
// preceded by Drop more) loses those Drop units.
template <class TMatch>
size_t RewriteAtLineFeeds(char16_t* d, size_t n, size_t Drop, TMatch Matches) {
  size_t w = 0, r = 0;
  while (r < n) {
    const char16_t* lf = std::char_traits<char16_t>::find(d + r, n - r, u'\n');
    size_t end = lf ? static_cast<size_t>(lf - d) + 1 : n;
    if (w != r) std::char_traits<char16_t>::move(d + w, d + r, end - r);
    w += end - r;
    r = end;
    if (lf && Matches(d, w)) {
      d[w - Drop - 2] = u'\r';
      d[w - Drop - 1] = u'\n';
      w -= Drop;
    }
  }
  return w;
}

}  // namespace

void FinishExtractedText(std::u16string& Text) {
  char16_t* d = Text.data();
  size_t n = Text.size();
  // 1. "CR LF space CR LF" becomes "CR LF"; the kept pair can start the next match.
  n = RewriteAtLineFeeds(d, n, 3, [](const char16_t* t, size_t w) {
    return w >= 5 && t[w - 2] == u'\r' && t[w - 3] == u' ' && t[w - 4] == u'\n' && t[w - 5] == u'\r';
  });
  // 2. Three line breaks in a row lose two; longer runs shrink the same way.
  n = RewriteAtLineFeeds(d, n, 4, [](const char16_t* t, size_t w) {
    return w >= 6 && t[w - 2] == u'\r' && t[w - 3] == u'\n' && t[w - 4] == u'\r' && t[w - 5] == u'\n' &&
           t[w - 6] == u'\r';
  });
  // 3. and 4.
  std::replace(d, d + n, u'\0', u' ');
  size_t first = 0, last = n;
  while (first < last && d[first] == u' ') ++first;
  while (last > first && d[last - 1] == u' ') --last;
  Text.resize(last);
  Text.erase(0, first);
}

}  // namespace pagelore
