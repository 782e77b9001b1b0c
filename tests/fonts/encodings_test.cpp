#include "fonts/encodings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fonts/glyph_list.h"
#include "resources/font_tables.h"

namespace pagelore {
namespace {

using K = TEncodingKind;

TEST(EncodingGlyphNames, AssignedAndOpenCodes) {
  struct {
    K kind;
    int code;
    const char* name;
  } cases[] = {
      {K::WinAnsiEncoding, 0x80, "Euro"},
      {K::WinAnsiEncoding, 0x81, "bullet"},
      {K::WinAnsiEncoding, 0x8D, "bullet"},
      {K::WinAnsiEncoding, 0x7F, "bullet"},
      {K::WinAnsiEncoding, 0xA0, "space"},
      {K::WinAnsiEncoding, 0xAD, "hyphen"},
      {K::WinAnsiEncoding, 0x1F, ".notdef"},
      {K::WinAnsiEncoding, 0x20, "space"},
      {K::WinAnsiEncoding, 0x27, "quotesingle"},
      {K::WinAnsiEncoding, 0x60, "grave"},
      {K::WinAnsiEncoding, 0x95, "bullet"},
      {K::StandardEncoding, 0x27, "quoteright"},
      {K::StandardEncoding, 0x60, "quoteleft"},
      {K::StandardEncoding, 0xA0, ".notdef"},
      {K::StandardEncoding, 0xE8, "Lslash"},
      {K::StandardEncoding, 0x7F, ".notdef"},
      {K::MacRomanEncoding, 0xCA, "space"},
      {K::MacRomanEncoding, 0xDB, "currency"},
      {K::MacRomanEncoding, 0xF0, ".notdef"},
      {K::MacRomanEncoding, 0xAD, ".notdef"},
      {K::PDFDocEncoding, 0x18, "breve"},
      {K::PDFDocEncoding, 0x8A, "minus"},
      {K::PDFDocEncoding, 0xA0, "Euro"},
      {K::PDFDocEncoding, 0xAD, ".notdef"},
      {K::PDFDocEncoding, 0x9F, ".notdef"},
      {K::MacExpertEncoding, 97, "Asmall"},
      {K::MacExpertEncoding, 65, ".notdef"},
      {K::MacExpertEncoding, 32, "space"},
      {K::MacExpertEncoding, 250, "Dotaccentsmall"},
      {K::MacExpertEncoding, 0, ".notdef"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EncodingGlyphNames(c.kind)[c.code], c.name) << static_cast<int>(c.kind) << " code " << c.code;
}

// MacExpertEncoding is carried whole: the fractions, ligatures and the other
// expert glyphs decode too, not only the small capitals.
TEST(EncodingGlyphNames, MacExpertIsComplete) {
  const TGlyphNameTable& names = EncodingGlyphNames(K::MacExpertEncoding);
  EXPECT_EQ(names[0x48], "onehalf");
  EXPECT_EQ(names[0x57], "fi");
  EXPECT_EQ(names[0x79], "Ysmall");
  EXPECT_EQ(names[0xC9], "Cedillasmall");
  int assigned = 0;
  for (std::string_view n : names) assigned += n != ".notdef";
  EXPECT_EQ(assigned, 165);
}

TEST(EncodingGlyphNames, LatinCharacterSet) {
  EXPECT_EQ(fontdata::kLatinGlyphCount, 229u);
  std::set<std::string_view> names;
  for (const auto& g : fontdata::kLatinGlyphs) names.insert(g.Name);
  EXPECT_EQ(names.size(), 229u);
  // Names per encoding: the table's codes plus those the open-code rules fill.
  int assigned[4] = {};
  for (int k = 0; k < 4; ++k)
    for (std::string_view n : EncodingGlyphNames(static_cast<K>(k))) assigned[k] += n != ".notdef";
  EXPECT_EQ(assigned[0], 149);           // StandardEncoding
  EXPECT_EQ(assigned[1], 207 + 1);       // MacRomanEncoding, and "space" at 202
  EXPECT_EQ(assigned[2], 256 - 33 + 1);  // WinAnsiEncoding: 32 and every code from 33 on
  EXPECT_EQ(assigned[3], 229);           // PDFDocEncoding holds every Latin name
}

// The PDFDocEncoding glyph names and the byte-to-Unicode table of text strings
// are two descriptions of one encoding; they must agree code by code.
TEST(EncodingGlyphNames, PDFDocNamesAgreeWithTextStringTable) {
  const TGlyphNameTable& names = EncodingGlyphNames(K::PDFDocEncoding);
  int checked = 0;
  for (int code = 0; code < 256; ++code) {
    if (names[code] == ".notdef") continue;
    EXPECT_EQ(GlyphNameToUnicode(names[code]), PDFDocToUnicode(static_cast<uint8_t>(code)))
        << code << " " << names[code];
    ++checked;
  }
  EXPECT_EQ(checked, 229);
  EXPECT_EQ(PDFDocToUnicode(0x41), 0x41);
  EXPECT_EQ(PDFDocToUnicode(0x80), 0x2022);
  EXPECT_EQ(PDFDocToUnicode(0x9F), 0xFFFD);
  EXPECT_EQ(PDFDocToUnicode(0xA0), 0x20AC);
}

TEST(EncodingGlyphNames, SameStorageOnEveryCall) {
  EXPECT_EQ(&EncodingGlyphNames(K::WinAnsiEncoding), &EncodingGlyphNames(K::WinAnsiEncoding));
  EXPECT_EQ(EncodingGlyphNames(K::WinAnsiEncoding)[65].data(), EncodingGlyphNames(K::WinAnsiEncoding)[65].data());
  EXPECT_EQ(&SymbolUnicodeNames(), &SymbolUnicodeNames());
}

TEST(EncodingKindFromName, KnownAndUnknownNames) {
  TEncodingKind kind = K::StandardEncoding;
  EXPECT_TRUE(EncodingKindFromName("MacExpertEncoding", kind));
  EXPECT_EQ(kind, K::MacExpertEncoding);
  EXPECT_TRUE(EncodingKindFromName("WinAnsiEncoding", kind));
  EXPECT_EQ(kind, K::WinAnsiEncoding);
  EXPECT_FALSE(EncodingKindFromName("winansiencoding", kind));
  EXPECT_FALSE(EncodingKindFromName("", kind));
  EXPECT_EQ(kind, K::WinAnsiEncoding);
}

TEST(SymbolUnicodeNames, NamesEachEncodedCode) {
  const TGlyphNameTable& names = SymbolUnicodeNames();
  EXPECT_EQ(names[97], "U+03B1");  // alpha
  EXPECT_EQ(names[32], "U+0020");
  EXPECT_EQ(names[0x44], "U+0394");  // Delta: the Greek letter
  EXPECT_EQ(names[0xA0], "U+20AC");
  EXPECT_EQ(names[0xF0], "");  // apple is not encoded
  EXPECT_EQ(names[0], "");
  int named = 0;
  for (std::string_view n : names) {
    if (n.empty()) continue;
    ++named;
    EXPECT_EQ(GlyphNameToUnicode(n), 0) << n;
  }
  EXPECT_EQ(named, 189);
  EXPECT_EQ(fontdata::kSymbolGlyphCount, 189u);
}

}  // namespace
}  // namespace pagelore
