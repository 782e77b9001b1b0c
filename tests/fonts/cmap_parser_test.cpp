#include "fonts/cmap_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fonts/cmap.h"

namespace pagelore {
namespace {

std::vector<std::string> Tokens(std::string_view Text) {
  TCMapParser p(Text);
  std::vector<std::string> out;
  for (std::string_view t = p.NextToken(); !t.empty(); t = p.NextToken()) out.emplace_back(t);
  return out;
}

using TStrings = std::vector<std::string>;

TEST(CMapTokenizer, TokenRules) {
  struct {
    const char* text;
    TStrings tokens;
  } cases[] = {
      {"a b\tc\r\nd ", {"a", "b", "c", "d"}},
      // The last token needs a delimiter after it, otherwise the text ends.
      {"a b", {"a"}},
      {"%comment\nx ", {"%comment", "x"}},
      {"x %unterminated", {"x"}},
      {"[<01>]", {"[", "<01>", "]"}},
      {"<0041 0042> ", {"<0041 0042>"}},
      {"<</A 1>> x ", {"<</A 1>>", "x"}},
      {"/a/b[c ", {"/a/b", "[", "c"}},
      {"<01> <02", {"<01>"}},
      {"ab<01> ", {"ab<01>"}},
  };
  for (auto& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

// A CMap body between begincmap and endcmap.
TCMap Parse(const std::string& Body, bool ExpectOk = true) {
  TCMap cmap;
  EXPECT_EQ(ParseCMap("begincmap\n" + Body + "\nendcmap\n", cmap), ExpectOk) << Body;
  return cmap;
}

TEST(CMapParser, MappingKindFromCMapType) {
  struct {
    const char* body;
    uint8_t kind;
  } cases[] = {{"/CMapType 0 def", kCMapKindCID},
               {"/CMapType 1 def", kCMapKindCID},
               {"/CMapType 2 def", kCMapKindUnicode},
               {"/CMapType 3 def", kCMapKindUndeclared},
               {"", kCMapKindUndeclared}};
  for (auto& c : cases) EXPECT_EQ(Parse(c.body).MappingKind, c.kind) << c.body;
}

TEST(CMapParser, BfCharAndBfRangeEntries) {
  TCMap cmap = Parse(
      "/CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "2 beginbfchar <0003> <0020> <0004> <D835DC00> endbfchar\n"
      "2 beginbfrange <0010> <0012> <0041> <0020> <0021> <00660069006C00740065> endbfrange\n");
  ASSERT_EQ(cmap.UnicodeMappings().size(), 4u);
  const TUnicodeMapping& sur = cmap.UnicodeMappings()[1];
  EXPECT_EQ(sur.UnitCount, 2);
  EXPECT_EQ(sur.Units[0], 0xD835);
  EXPECT_EQ(sur.Units[1], 0xDC00);
  // More than four units: the first four are kept.
  EXPECT_EQ(cmap.UnicodeMappings()[3].UnitCount, 4);
  EXPECT_EQ(cmap.UnicodeMappings()[3].Units[3], 0x0074);
  EXPECT_FALSE(cmap.HasOneByteCodes);
  EXPECT_EQ(LookupCode(cmap, 3), 0x20);
  EXPECT_EQ(LookupCode(cmap, 0x11), 0x42);
  EXPECT_EQ(LookupCode(cmap, 0x21), 0x67);
  EXPECT_EQ(LookupCode(cmap, 0x13), -1);
}

TEST(CMapParser, DeclaredCountsDecideWhatIsKept) {
  // More declared than present: both kept, no failure.
  EXPECT_EQ(Parse("/CMapType 2 def 3 beginbfchar <01> <0041> <02> <0042> endbfchar").UnicodeMappings().size(), 2u);
  // Fewer declared: entries beyond the count are ignored.
  TCMap one = Parse("/CMapType 2 def 1 beginbfchar <01> <0041> <02> <0042> endbfchar");
  ASSERT_EQ(one.UnicodeMappings().size(), 1u);
  EXPECT_EQ(LookupCode(one, 2), -1);
  // A count that is not a number reads as 0.
  EXPECT_TRUE(Parse("/CMapType 2 def x beginbfchar <01> <0041> endbfchar").UnicodeMappings().empty());
  // Huge counts only matter as counters.
  EXPECT_EQ(Parse("/CMapType 2 def 99999999999999 beginbfchar <01> <0041> endbfchar").UnicodeMappings().size(), 1u);
  // Sections outside begincmap are not read.
  TCMap outside;
  ASSERT_TRUE(ParseCMap("1 beginbfchar <01> <0041> endbfchar\n", outside));
  EXPECT_TRUE(outside.UnicodeMappings().empty());
}

TEST(CMapParser, BfRangeArrayGivesSingleCodeEntries) {
  TCMap cmap =
      Parse("/CMapType 2 def 2 beginbfrange <0001> <0003> [<0041> <0042> <0043>] <0010> <0010> <0061> endbfrange");
  ASSERT_EQ(cmap.UnicodeMappings().size(), 4u);
  for (uint32_t c = 1; c <= 3; ++c) {
    EXPECT_EQ(cmap.UnicodeMappings()[c - 1].Low, c);
    EXPECT_EQ(cmap.UnicodeMappings()[c - 1].High, c);
    EXPECT_EQ(LookupCode(cmap, c), int32_t(0x40 + c));
  }
  EXPECT_EQ(LookupCode(cmap, 0x10), 0x61);
}

TEST(CMapParser, LookupIsFirstMatchInReadOrder) {
  TCMap cmap = Parse("/CMapType 1 def 3 begincidrange <20> <7F> 100 <41> <41> 5 <80> <70> 9 endcidrange");
  EXPECT_EQ(LookupCode(cmap, 0x41), 100 + 0x21);
  EXPECT_EQ(LookupCode(cmap, 0x20), 100);
  // low > high is kept but never matches.
  EXPECT_EQ(cmap.CIDMappings().size(), 3u);
  EXPECT_EQ(LookupCode(cmap, 0x75), 100 + 0x55);
  EXPECT_EQ(LookupCode(cmap, 0x80), -1);
  EXPECT_TRUE(cmap.HasOneByteCodes);
}

TEST(CMapParser, ToUnicodeMapsInCidFormsAndMixed) {
  TCMap cmap = Parse(
      "/CMapType 2 def 1 begincidrange <20> <7E> 32 endcidrange 1 beginbfchar <41> <0058> endbfchar "
      "1 begincidchar <0101> 20013 endcidchar");
  EXPECT_EQ(LookupCode(cmap, 0x21), 0x21);
  EXPECT_EQ(LookupCode(cmap, 0x41), 0x58);  // a bf entry comes before a cid entry
  EXPECT_EQ(LookupCode(cmap, 0x0101), 0x4E2D);
  EXPECT_EQ(LookupCode(cmap, 0x7F), -1);
}

TEST(CMapParser, ToUnicodeWithoutCMapTypeParsesButMapsNothing) {
  TCMap cmap = Parse("1 beginbfchar <01> <0041> endbfchar");
  EXPECT_EQ(cmap.UnicodeMappings().size(), 1u);
  EXPECT_EQ(LookupCode(cmap, 1), -1);
}

TEST(CMapParser, OneByteSourcesAndValidity) {
  struct {
    const char* body;
    bool oneByte;
    size_t entries;
  } cases[] = {
      {"1 beginbfchar <41> <0041> endbfchar", true, 1},
      {"1 beginbfchar <0041> <0041> endbfchar", false, 1},
      // Sources of different lengths: invalid, but the first still marks one-byte codes.
      {"1 beginbfrange <41> <0042> <0041> endbfrange", true, 0},
      {"1 beginbfrange <0041> <42> <0041> endbfrange", false, 0},
      // Beyond 63 bits: invalid entry, no failure.
      {"1 beginbfchar <FFFFFFFFFFFFFFFFFF> <0041> endbfchar", false, 0},
      // Non-hex digits inside "<>": invalid entry (the source still counts as one byte).
      {"1 beginbfchar <0G> <0041> endbfchar", true, 0},
      // Negative decimals: invalid entry.
      {"1 begincidchar <0041> -5 endcidchar", false, 0},
      {"1 begincidchar <0041> 5 endcidchar", false, 1},
      // Destinations shorter than 4 digits give no units but the entry stays.
      {"1 beginbfchar <0001> <41> endbfchar", false, 1},
      // A decimal destination is one unit.
      {"1 beginbfchar <0001> 65 endbfchar", false, 1},
  };
  for (auto& c : cases) {
    TCMap cmap = Parse(c.body);
    EXPECT_EQ(cmap.HasOneByteCodes, c.oneByte) << c.body;
    EXPECT_EQ(cmap.UnicodeMappings().size() + cmap.CIDMappings().size(), c.entries) << c.body;
  }
}

TEST(CMapParser, BadCodeTokenFailsWithWhatWasRead) {
  // A glyph name as destination.
  TCMap a = Parse("/CMapType 2 def 2 beginbfchar <01> <0041> <02> /space endbfchar", false);
  EXPECT_EQ(a.UnicodeMappings().size(), 1u);
  EXPECT_EQ(LookupCode(a, 1), 0x41);
  // An unfinished entry reads the end keyword as its destination.
  Parse("2 beginbfchar <01> <0041> <02> endbfchar", false);
  // Codespace bounds must be code values too.
  Parse("1 begincodespacerange <00> FF endcodespacerange", false);
  // A decimal beyond 32 bits.
  Parse("1 begincidrange <00> <FF> 4294967296 endcidrange", false);
  // A short bfrange array reads "]" as a destination.
  Parse("1 beginbfrange <01> <03> [<0041>] endbfrange", false);
}

TEST(CMapParser, CidRangeArrayEndsTheSection) {
  TCMap cmap =
      Parse("/CMapType 1 def 3 begincidrange <00> <01> [1 2] <02> <03> 7 endcidrange 1 begincidchar <09> 3 endcidchar");
  ASSERT_EQ(cmap.CIDMappings().size(), 1u);
  EXPECT_EQ(cmap.CIDMappings()[0].Low, 9u);
}

TEST(CMapParser, UsecmapAndCidMappings) {
  TCMap cmap;
  ASSERT_TRUE(
      ParseCMap("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /90ms-RKSJ-H usecmap\n"
                "/CMapType 1 def\n1 begincidchar <8140> 633 endcidchar\n"
                "1 begincidrange <0000> <FFFF> 70000 endcidrange\nendcmap\n",
                cmap));
  EXPECT_EQ(cmap.ParentName, "90ms-RKSJ-H");
  EXPECT_EQ(LookupCode(cmap, 0x8140), 633);
  // Only the low 16 bits of a CID are kept.
  EXPECT_EQ(LookupCode(cmap, 1), (70000 & 0xFFFF) + 1);
}

TEST(CMapParser, HostileInputStaysBounded) {
  // A bfrange array over the whole 32-bit space holds as many entries as it
  // has destinations (its "]" then fails the parse), never more than the cap.
  std::string body = "begincmap /CMapType 2 def 1 beginbfrange <00000000> <FFFFFFFF> [";
  body.reserve(kMaxCMapEntries * 7 + 100);
  for (size_t i = 0; i < kMaxCMapEntries + 5; ++i) body += "<0041> ";
  body += "] endbfrange";
  TCMap cmap;
  EXPECT_FALSE(ParseCMap(body, cmap));
  EXPECT_EQ(cmap.UnicodeMappings().size(), kMaxCMapEntries);
  EXPECT_EQ(LookupCode(cmap, kMaxCMapEntries - 1), 0x41);
  EXPECT_EQ(LookupCode(cmap, kMaxCMapEntries), -1);
  // Unterminated constructs end the text quietly.
  for (const char* text : {"begincmap 1 beginbfchar <01", "begincmap %", "begincmap <<", "begincmap [", "<", ""}) {
    TCMap c;
    EXPECT_TRUE(ParseCMap(text, c)) << text;
  }
  // Random bytes never crash.
  std::mt19937 rng(7);
  const char alphabet[] = "<>[]%01aF \n/begincmap bfrange bfchar cidrange endbfchar 9";
  for (int round = 0; round < 300; ++round) {
    std::string text = "begincmap 5 beginbfrange ";
    for (int i = 0; i < 200; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    TCMap c;
    ParseCMap(text, c);
    LookupCode(c, rng());
  }
}

}  // namespace
}  // namespace pagelore
