#include "fonts/standard_fonts.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "fonts/encodings.h"
#include "resources/font_tables.h"

namespace pagelore {
namespace {

TEST(FindStandardFont, Patterns) {
  struct {
    const char* name;
    int index;
  } cases[] = {
      {"Helvetica", 5},
      {"Arial,Bold", 6},
      {"Times-Roman", 9},
      {"TimesNewRoman", 9},
      {"Symbol", 13},
      {"ZapfDingbats", 14},
      {"ABCDEF+Helvetica", 0},
      {"Helvetica-Narrow", 0},
      {"Bold", 10},
      {"Roman", 9},
      {"Courier", 1},
      {"CourierNewPS,BoldMT", 2},
      {"Arial,BoldMT,Bold", 5},
      {"Times-BoldItalic", 12},
      {"helvetica", 0},
      {"", 0},
      {"*", 0},
      {"Helvetica*Arial", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(FindStandardFont(c.name), c.index) << c.name;
}

TEST(StandardFont, Rows) {
  EXPECT_EQ(StandardFont(1).Ascent, 629);
  EXPECT_EQ(StandardFont(1).Descent, -157);
  EXPECT_EQ(StandardFont(2).Ascent, 626);
  EXPECT_EQ(StandardFont(9).Descent, -217);
  EXPECT_EQ(StandardFont(14).Patterns, "ZapfDingbats*");
  EXPECT_EQ(StandardFont(14).Ascent, 699);
  EXPECT_EQ(StandardFont(0).Ascent, 0);
  EXPECT_EQ(StandardFont(15).Patterns, "");
}

TEST(StandardGlyphWidth, Widths) {
  struct {
    int font;
    const char* name;
    int width;
  } cases[] = {
      {5, "A", 667},      {5, "space", 278},  {5, "bullet", 350}, {9, "A", 722},      {9, "space", 250},
      {6, "A", 722},      {12, "A", 667},     {5, "Euro", 556},   {5, "Abreve", 750}, {5, "nosuch", 750},
      {13, "alpha", 631}, {13, "space", 250}, {13, "A", 750},     {14, "a1", 750},    {0, "A", 750},
  };
  for (const auto& c : cases) EXPECT_EQ(StandardGlyphWidth(c.font, c.name), c.width) << c.font << " " << c.name;
  for (int font = 1; font <= 4; ++font)
    for (const auto& g : fontdata::kLatinGlyphs) EXPECT_EQ(StandardGlyphWidth(font, g.Name), 600) << g.Name;
}

TEST(StandardFontWidths, ByGlyphName) {
  const TGlyphNameTable& win = EncodingGlyphNames(TEncodingKind::WinAnsiEncoding);
  std::array<double, 256> widths;
  widths.fill(-1);
  StandardFontWidths(5, win, widths);
  EXPECT_EQ(widths['A'], 667);
  EXPECT_EQ(widths[' '], 278);
  EXPECT_EQ(widths[0x80], 556);  // Euro
  EXPECT_EQ(widths[0x81], 350);  // an open code: bullet
  EXPECT_EQ(widths[0], 750);     // .notdef

  std::array<std::string, 256> names;
  names[0x61] = "alpha";
  widths.fill(-1);
  StandardFontWidths(13, names, widths);
  EXPECT_EQ(widths[0x61], 631);
  EXPECT_EQ(widths[0x62], 750);

  // Out-of-range indexes leave the widths alone.
  widths.fill(-1);
  StandardFontWidths(0, names, widths);
  StandardFontWidths(15, names, widths);
  EXPECT_EQ(widths[0x61], -1);
}

TEST(StandardFontWidths, ZapfDingbatsByCode) {
  EXPECT_EQ(fontdata::kZapfDingbatsWidthCount, 223u);
  std::array<std::string, 256> names;  // names do not matter
  std::array<double, 256> widths;
  widths.fill(-1);
  StandardFontWidths(14, names, widths);
  for (int code = 0; code < 32; ++code) EXPECT_EQ(widths[code], -1) << code;
  EXPECT_EQ(widths[255], -1);
  EXPECT_EQ(widths[32], 278);
  EXPECT_EQ(widths[33], 974);   // a1
  EXPECT_EQ(widths[254], 918);  // a191
  EXPECT_EQ(widths[127], 0);    // no glyph at this code
  int present = 0;
  for (int code = 32; code <= 254; ++code) present += widths[code] > 0;
  EXPECT_EQ(present, 202);
}

TEST(BuiltinCIDWidths, Records) {
  const TCIDWidthList list = BuiltinCIDWidths();
  ASSERT_GT(list.size(), 1u);
  EXPECT_EQ(list[0].first, "Default");
  EXPECT_EQ(list[0].second, 0);
  const std::set<int> blocks = {0x00, 0x20, 0x03, 0x01, 0xFB, 0xFF};
  std::set<std::string> keys;
  int halfWidth = 0;
  for (size_t i = 1; i < list.size(); ++i) {
    const auto& [key, width] = list[i];
    ASSERT_EQ(key.rfind("CID:", 0), 0u) << key;
    const int code = std::stoi(key.substr(4));
    EXPECT_TRUE(blocks.count(code >> 8)) << key;
    EXPECT_GT(width, 0) << key;
    EXPECT_NE(width, 1000) << key;
    EXPECT_TRUE(keys.insert(key).second) << key;
    halfWidth += width == 500;
  }
  EXPECT_GE(halfWidth, 63);  // at least the half-width katakana
  // The records come in the order of their high bytes: 0, 32, 3, 1, 251, 255.
  EXPECT_EQ(list[1].first.substr(0, 5), "CID:3");  // U+0020 first
  EXPECT_EQ(list.back().first.substr(0, 6), "CID:65");
  // Each call gives a fresh, equal list.
  EXPECT_EQ(BuiltinCIDWidths(), list);
}

}  // namespace
}  // namespace pagelore
