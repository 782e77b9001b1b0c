#include "fonts/glyph_list.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/font_tables.h"

namespace pagelore {
namespace {

TEST(GlyphNameToUnicode, Lookups) {
  struct {
    std::string name;
    uint16_t value;
  } cases[] = {
      {"A", 0x41},
      {"a", 0x61},
      {"Delta", 0x2206},
      {"minus", 0x2212},
      {"afii10017", 0x0410},
      {"Alpha", 0x0391},
      {"alpha", 0x03B1},
      {"zuhiragana", 0x305A},
      {"z", 0x7A},
      {"Zcaron", 0x017D},
      {"dalethatafpatah", 0x05D3},  // a sequence keeps its first value
      {"uni0041", 0},
      {"u0041", 0},
      {"g12", 0},
      {"cid34", 0},
      {"CID:34", 0},
      {".notdef", 0},
      {"", 0},
      {"_foo", 0},
      {"[", 0},
      {"Alph", 0},
      {"Alphaa", 0},
      {"ALPHA", 0},
      {std::string("A\0", 2), 0},
      {"\xC3\xA9", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphNameToUnicode(c.name), c.value) << c.name;
}

TEST(GlyphNameToUnicode, HoldsTheWholeList) {
  EXPECT_EQ(GlyphListCount(), 4281u);
  // Every name of the Latin character set decodes.
  for (const auto& g : fontdata::kLatinGlyphs) EXPECT_NE(GlyphNameToUnicode(g.Name), 0) << g.Name;
  // So does every name of the Symbol font, to the value Adobe's Symbol mapping
  // gives, except the two whose mapping lists the Greek letter first.
  for (const auto& g : fontdata::kSymbolGlyphs) {
    if (g.Name == "Delta" || g.Name == "Omega") continue;
    EXPECT_EQ(GlyphNameToUnicode(g.Name), g.Unicode) << g.Name;
  }
}

}  // namespace
}  // namespace pagelore
