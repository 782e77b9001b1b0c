#include "fonts/standard_fonts.h"

#include <algorithm>
#include <array>

#include "platform/resources.h"
#include "resources/font_tables.h"

namespace pagelore {

namespace {

constexpr TStandardFont kNoFont = {"", 0, 0};

constexpr TStandardFont kStandardFonts[kStandardFontCount] = {
    {"Courier*CourierNew*CourierNewPSMT*CourierNewPS*", 629, -157},
    {"Courier-Bold*Courier,Bold*CourierNew-Bold*CourierNew,Bold*CourierNewPS,BoldMT*CourierNewPS,Bold*"
     "CourierNewPS,BoldMT,Bold*",
     626, -142},
    {"Courier-BoldOblique*Courier,BoldItalic*CourierNew-BoldItalic*CourierNew,BoldItalic*"
     "CourierNewPS-BoldItalicMT*",
     626, -142},
    {"Courier-Oblique*Courier,Italic*CourierNew-Italic*CourierNew,Italic*CourierNewPS-ItalicMT*"
     "CourierNewPS,ItalicMT,Italic*",
     629, -157},
    {"Helvetica*Arial*ArialMT*HelveticaNeue-Roman*HelveticaNeue-UltraLight*Arial,BoldMT,Bold*", 718, -207},
    {"Helvetica-Bold*Helvetica,Bold*Arial-Bold*Arial,Bold*Arial-BoldMT*HelveticaNeue,Bold*", 718, -207},
    {"Helvetica-BoldOblique*Helvetica-BoldItalic*Helvetica,BoldItalic*Arial-BoldItalic*Arial,BoldItalic*"
     "Arial-BoldItalicMT*",
     718, -207},
    {"Helvetica-Oblique*Helvetica-Italic*Helvetica,Italic*Arial-Italic*Arial,Italic*Arial-ItalicMT*", 718, -207},
    {"Times-Roman*TimesNewRoman*TimesNewRomanPS*TimesNewRomanPSMT*", 683, -217},
    {"Times-Bold*TimesNewRoman-Bold*TimesNewRoman,Bold*TimesNewRomanPS-Bold*TimesNewRomanPS-BoldMT*"
     "TimesNewRomanPS,Bold*TimesNewRomanPS,BoldMT*",
     676, -205},
    {"Times-Italic*TimesNewRoman-Italic*TimesNewRoman,Italic*TimesNewRomanPS-Italic*TimesNewRomanPS-ItalicMT*", 683,
     -205},
    {"Times-BoldItalic*TimesNewRoman-BoldItalic*TimesNewRoman,BoldItalic*TimesNewRomanPS-BoldItalic*"
     "TimesNewRomanPS-BoldItalicMT*",
     699, -205},
    {"Symbol*", 699, -205},
    {"ZapfDingbats*", 699, -205},
};

constexpr int kSymbolIndex = 13;
constexpr int kZapfDingbatsIndex = 14;
constexpr int kFirstDingbatCode = 32;

// True when Text occurs in Patterns immediately followed by '*'.
bool HoldsName(std::string_view Patterns, std::string_view Text) {
  for (size_t at = Patterns.find(Text); at != std::string_view::npos; at = Patterns.find(Text, at + 1)) {
    if (at + Text.size() < Patterns.size() && Patterns[at + Text.size()] == '*') return true;
  }
  return false;
}

// Symbol rows ordered by name, so that a font load looks names up by bisection.
struct TSymbolIndex {
  std::array<uint8_t, fontdata::kSymbolGlyphCount> Order{};

  TSymbolIndex() {
    for (size_t i = 0; i < Order.size(); ++i) Order[i] = static_cast<uint8_t>(i);
    std::stable_sort(Order.begin(), Order.end(), [](uint8_t a, uint8_t b) {
      return fontdata::kSymbolGlyphs[a].Name < fontdata::kSymbolGlyphs[b].Name;
    });
  }
};

int SymbolWidth(std::string_view Name) {
  static const TSymbolIndex index;
  auto it = std::lower_bound(index.Order.begin(), index.Order.end(), Name, [](uint8_t row, std::string_view name) {
    return fontdata::kSymbolGlyphs[row].Name < name;
  });
  if (it == index.Order.end() || fontdata::kSymbolGlyphs[*it].Name != Name) return kMissingStandardWidth;
  return fontdata::kSymbolGlyphs[*it].Width;
}

// ZapfDingbats rows ordered by name, for the names a /Differences array gives.
struct TDingbatIndex {
  std::array<uint8_t, fontdata::kZapfDingbatsGlyphCount> Order{};

  TDingbatIndex() {
    for (size_t i = 0; i < Order.size(); ++i) Order[i] = static_cast<uint8_t>(i);
    std::stable_sort(Order.begin(), Order.end(), [](uint8_t a, uint8_t b) {
      return fontdata::kZapfDingbatsGlyphs[a].Name < fontdata::kZapfDingbatsGlyphs[b].Name;
    });
  }
};

uint16_t DingbatUnicode(std::string_view Name) {
  static const TDingbatIndex index;
  auto it = std::lower_bound(index.Order.begin(), index.Order.end(), Name, [](uint8_t row, std::string_view name) {
    return fontdata::kZapfDingbatsGlyphs[row].Name < name;
  });
  if (it == index.Order.end() || fontdata::kZapfDingbatsGlyphs[*it].Name != Name) return 0;
  return fontdata::kZapfDingbatsGlyphs[*it].Unicode;
}

// "U+" and four upper-case hexadecimal digits, as the Symbol names are made.
uint16_t SymbolNameUnicode(std::string_view Name) {
  if (Name.size() != 6 || Name[0] != 'U' || Name[1] != '+') return 0;
  uint16_t v = 0;
  for (char c : Name.substr(2)) {
    int h = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (h < 0) return 0;
    v = static_cast<uint16_t>(v << 4 | h);
  }
  return v;
}

int LatinWidth(int Index, std::string_view Name) {
  const fontdata::TLatinGlyph* begin = fontdata::kLatinGlyphs;
  const fontdata::TLatinGlyph* end = begin + fontdata::kLatinGlyphCount;
  const fontdata::TLatinGlyph* it = std::lower_bound(
      begin, end, Name, [](const fontdata::TLatinGlyph& g, std::string_view name) { return g.Name < name; });
  if (it == end || it->Name != Name) return kMissingStandardWidth;
  return it->Widths[Index - 1];
}

template <typename TName>
void FillWidths(int Index, std::span<const TName> GlyphNames, std::span<double> Widths) {
  const size_t count = std::min(GlyphNames.size(), Widths.size());
  if (Index == kZapfDingbatsIndex) {
    for (size_t i = 0; i < fontdata::kZapfDingbatsWidthCount; ++i) {
      const size_t code = kFirstDingbatCode + i;
      if (code < Widths.size()) Widths[code] = fontdata::kZapfDingbatsWidths[i];
    }
    return;
  }
  if (Index < 1 || Index > kSymbolIndex) return;
  for (size_t code = 0; code < count; ++code) Widths[code] = StandardGlyphWidth(Index, GlyphNames[code]);
}

}  // namespace

const TStandardFont& StandardFont(int Index) {
  if (Index < 1 || Index > kStandardFontCount) return kNoFont;
  return kStandardFonts[Index - 1];
}

int FindStandardFont(std::string_view BaseFont) {
  // An empty name would match every pattern's terminator.
  if (BaseFont.empty()) return 0;
  for (int i = kStandardFontCount; i >= 1; --i) {
    if (HoldsName(kStandardFonts[i - 1].Patterns, BaseFont)) return i;
  }
  return 0;
}

int StandardGlyphWidth(int Index, std::string_view GlyphName) {
  if (Index >= 1 && Index < kSymbolIndex) return LatinWidth(Index, GlyphName);
  if (Index == kSymbolIndex) return SymbolWidth(GlyphName);
  return kMissingStandardWidth;
}

uint16_t StandardGlyphUnicode(int Index, std::string_view GlyphName) {
  if (Index == kSymbolIndex) return SymbolNameUnicode(GlyphName);
  if (Index == kZapfDingbatsIndex) return DingbatUnicode(GlyphName);
  return 0;
}

void StandardFontWidths(int Index, std::span<const std::string> GlyphNames, std::span<double> Widths) {
  FillWidths(Index, GlyphNames, Widths);
}

void StandardFontWidths(int Index, std::span<const std::string_view> GlyphNames, std::span<double> Widths) {
  FillWidths(Index, GlyphNames, Widths);
}

TCIDWidthList BuiltinCIDWidths() {
  constexpr size_t kRecordSize = 1 + 256 * 2;
  const std::string data = platform::LoadResource(kHeiseiKakuGoW5Resource);
  TCIDWidthList list;
  list.emplace_back("Default", 0);
  for (size_t at = 0; at + kRecordSize <= data.size(); at += kRecordSize) {
    const unsigned high = static_cast<unsigned char>(data[at]);
    for (unsigned low = 0; low < 256; ++low) {
      const size_t p = at + 1 + 2 * low;
      const int width = static_cast<unsigned char>(data[p]) << 8 | static_cast<unsigned char>(data[p + 1]);
      if (width != 0) list.emplace_back("CID:" + std::to_string(high * 256 + low), width);
    }
  }
  return list;
}

}  // namespace pagelore
