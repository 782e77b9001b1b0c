#include "fonts/glyph_list.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "platform/resources.h"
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

// Font glyph names: suffixes, ligatures and the uni/u forms, as fonts name their glyphs.
TEST(AppendGlyphNameText, NamingRules) {
  struct {
    std::string name;
    std::u16string text;  // empty: unknown
  } cases[] = {
      {"A", u"A"},
      {"one.oldstyle", u"1"},
      {"a.sc.alt", u"a"},
      {"f_f_i", u"ffi"},
      {"f_f.liga", u"ff"},
      {"ff", u"\uFB00"},  // a name of the list beats the ligature rule
      {"uni0041", u"A"},
      {"uni00410042", u"AB"},
      {"uni00e9", u"\u00E9"},
      {"uni00AD", u"\u00AD"},
      {"sfthyphen", u"\u00AD"},
      {"u1D465", u"\U0001D465"},
      {"u20BB7", u"\U00020BB7"},
      {"uni0041_uni0042", u"AB"},
      {"uniD835DC65", u""},  // surrogates are no characters of their own
      {"uni004", u""},
      {"u110000", u""},
      {"union", u"\u222A"},
      {"g12", u""},
      {"cid34", u""},
      {"CID:34", u""},
      {".notdef", u""},
      {"", u""},
      {"_", u""},
      {"a_g12", u"a"},  // unknown components add nothing
  };
  for (const auto& c : cases) {
    std::u16string out = u"x";
    EXPECT_EQ(AppendGlyphNameText(c.name, out), !c.text.empty()) << c.name;
    EXPECT_EQ(out, u"x" + c.text) << c.name;
  }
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

// The Latin names are found without the list: the same names as the Latin
// character set, with the list's values.
TEST(GlyphNameToUnicode, LatinNamesAsTheListGivesThem) {
  const auto latin = LatinGlyphNames();
  ASSERT_EQ(latin.size(), std::size(fontdata::kLatinGlyphs));
  for (size_t i = 0; i < latin.size(); ++i) {
    EXPECT_EQ(latin[i].first, fontdata::kLatinGlyphs[i].Name);
    EXPECT_EQ(latin[i].second, GlyphListUnicode(latin[i].first)) << latin[i].first;
    EXPECT_EQ(GlyphNameToUnicode(latin[i].first), latin[i].second);
  }
}

// Every name of the packed list, read here entry by entry, gives the value of
// its first entry, and names one byte off give what the list holds for them.
TEST(GlyphNameToUnicode, EveryNameOfTheListAndItsNeighbours) {
  const std::string data = platform::LoadResource(kGlyphListResource);
  std::map<std::string, uint16_t, std::less<>> first;
  for (size_t at = ('z' - 'A' + 1) * 3; at + 1 < data.size();) {
    const size_t n = static_cast<unsigned char>(data[at]);
    ASSERT_LE(at + 3 + n, data.size());
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    first.emplace(data.substr(at + 1, n), static_cast<uint16_t>(byte(at + 1 + n) | byte(at + 2 + n) << 8));
    at += 3 + n;
  }
  ASSERT_EQ(first.size() > 4000, true);
  const auto expected = [&](const std::string& name) {
    auto it = first.find(name);
    return it == first.end() ? uint16_t(0) : it->second;
  };
  for (const auto& [name, value] : first) {
    for (char c : name) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    ASSERT_EQ(GlyphNameToUnicode(name), value) << name;
    for (const std::string& near : {name + "a", name.substr(0, name.size() - 1), "A" + name, name + ".sc"})
      ASSERT_EQ(GlyphNameToUnicode(near), expected(near)) << near;
  }
}

}  // namespace
}  // namespace pagelore
