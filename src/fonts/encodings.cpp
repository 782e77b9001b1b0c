#include "fonts/encodings.h"

#include "resources/font_tables.h"

namespace pagelore {

namespace {

constexpr std::string_view kNotdef = ".notdef";

std::string_view UnassignedName(TEncodingKind Kind, int Code) {
  switch (Kind) {
    case TEncodingKind::WinAnsiEncoding:
      if (Code < 33) return kNotdef;
      if (Code == 160) return "space";
      if (Code == 173) return "hyphen";
      return "bullet";
    case TEncodingKind::MacRomanEncoding: return Code == 202 ? "space" : kNotdef;
    default: return kNotdef;
  }
}

TGlyphNameTable BuildLatin(TEncodingKind Kind) {
  TGlyphNameTable t;
  for (int code = 0; code < 256; ++code) t[code] = UnassignedName(Kind, code);
  const int column = static_cast<int>(Kind);
  for (const fontdata::TLatinGlyph& g : fontdata::kLatinGlyphs) {
    const int code = g.Codes[column];
    if (code != fontdata::kNoCode) t[code] = g.Name;
  }
  return t;
}

TGlyphNameTable BuildMacExpert() {
  TGlyphNameTable t;
  t.fill(kNotdef);
  for (const fontdata::TEncodedGlyph& g : fontdata::kMacExpertGlyphs) t[g.Code] = g.Name;
  return t;
}

struct TEncodingTables {
  std::array<TGlyphNameTable, 5> Names;

  TEncodingTables()
      : Names{BuildLatin(TEncodingKind::StandardEncoding), BuildLatin(TEncodingKind::MacRomanEncoding),
              BuildLatin(TEncodingKind::WinAnsiEncoding), BuildLatin(TEncodingKind::PDFDocEncoding), BuildMacExpert()} {
  }
};

struct TSymbolNames {
  // "U+XXXX" for each encoded code; Unicode values of the Symbol font fit in 16 bits.
  char Text[256][6] = {};
  TGlyphNameTable Names;

  TSymbolNames() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const fontdata::TSymbolGlyph& g : fontdata::kSymbolGlyphs) {
      char* p = Text[g.Code];
      p[0] = 'U';
      p[1] = '+';
      for (int i = 0; i < 4; ++i) p[2 + i] = kHex[(g.Unicode >> (12 - 4 * i)) & 0xF];
      Names[g.Code] = std::string_view(p, 6);
    }
  }
};

}  // namespace

const TGlyphNameTable& EncodingGlyphNames(TEncodingKind Kind) {
  static const TEncodingTables tables;
  const size_t index = static_cast<size_t>(Kind);
  return tables.Names[index < tables.Names.size() ? index : 0];
}

bool EncodingKindFromName(std::string_view Name, TEncodingKind& Kind) {
  static constexpr std::pair<std::string_view, TEncodingKind> kNames[] = {
      {"StandardEncoding", TEncodingKind::StandardEncoding},
      {"MacRomanEncoding", TEncodingKind::MacRomanEncoding},
      {"WinAnsiEncoding", TEncodingKind::WinAnsiEncoding},
      {"PDFDocEncoding", TEncodingKind::PDFDocEncoding},
      {"MacExpertEncoding", TEncodingKind::MacExpertEncoding}};
  for (const auto& [name, kind] : kNames) {
    if (name == Name) {
      Kind = kind;
      return true;
    }
  }
  return false;
}

const TGlyphNameTable& SymbolUnicodeNames() {
  static const TSymbolNames names;
  return names.Names;
}

const TGlyphNameTable& ZapfDingbatsNames() {
  static const TGlyphNameTable names = [] {
    TGlyphNameTable t;
    for (const fontdata::TDingbatGlyph& g : fontdata::kZapfDingbatsGlyphs) t[g.Code] = g.Name;
    return t;
  }();
  return names;
}

}  // namespace pagelore
