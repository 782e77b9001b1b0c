// The 14 standard fonts: recognising them by BaseFont, their metrics, and the
// built-in width table of HeiseiKakuGo-W5.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pagelore {

// Indexes 1 to 4: Courier, Courier-Bold, Courier-BoldOblique, Courier-Oblique;
// 5 to 8: Helvetica, -Bold, -BoldOblique, -Oblique; 9 to 12: Times-Roman,
// -Bold, -Italic, -BoldItalic; 13 Symbol; 14 ZapfDingbats.
constexpr int kStandardFontCount = 14;

// Resource identifier of the packed HeiseiKakuGo-W5 widths.
constexpr int kHeiseiKakuGoW5Resource = 15903;

// Width of a glyph name that a standard font's table does not hold.
constexpr int kMissingStandardWidth = 750;

struct TStandardFont {
  std::string_view Patterns;  // "*"-terminated BaseFont names that select this font
  int Ascent;
  int Descent;
};

// The row of index 1 to 14; an empty row with zero metrics for any other index.
const TStandardFont& StandardFont(int Index);

// The highest index whose pattern text holds BaseFont followed by "*" (so
// "Bold" gives 10 and a subset prefix such as "ABCDEF+Helvetica" gives 0);
// 0 for none and for an empty name.
int FindStandardFont(std::string_view BaseFont);

// The width of a glyph name in font 1 to 13; kMissingStandardWidth when the
// font's table lacks the name or the index is out of range.
int StandardGlyphWidth(int Index, std::string_view GlyphName);

// The Unicode value of a glyph name of the built-in encoding of Symbol (13: its
// "U+" names) or ZapfDingbats (14: its a1, a2, ... names); 0 for other names
// and for the other fonts, whose names the glyph list reads.
uint16_t StandardGlyphUnicode(int Index, std::string_view GlyphName);

// Fills Widths[code] from GlyphNames[code] for font 1 to 13. Font 14 sets codes
// 32 to 254 from the ZapfDingbats widths whatever their names and leaves the
// other codes alone, as does any index outside 1 to 14.
void StandardFontWidths(int Index, std::span<const std::string> GlyphNames, std::span<double> Widths);
void StandardFontWidths(int Index, std::span<const std::string_view> GlyphNames, std::span<double> Widths);

// The HeiseiKakuGo-W5 widths: "Default" first (with 0; the font layer sets the
// font's default width), then "CID:" + decimal code → width for every width the
// table holds. Inflated afresh on each call.
using TCIDWidthList = std::vector<std::pair<std::string, int>>;
TCIDWidthList BuiltinCIDWidths();

}  // namespace pagelore
