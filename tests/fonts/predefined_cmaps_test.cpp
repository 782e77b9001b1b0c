#include "fonts/predefined_cmaps.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/resources.h"

namespace pagelore {
namespace {

TEST(PredefinedCMaps, NamesAndPositions) {
  std::set<std::string_view> unique(kPredefinedCMapNames.begin(), kPredefinedCMapNames.end());
  EXPECT_EQ(unique.size(), 165u);
  EXPECT_EQ(PredefinedCMapPosition("78-EUC-H"), 1);
  EXPECT_EQ(PredefinedCMapPosition("90ms-RKSJ-H"), 10);
  EXPECT_EQ(PredefinedCMapPosition("Identity-H"), 98);
  EXPECT_EQ(PredefinedCMapPosition("WP-Symbol"), 165);
  for (int p = 1; p <= kPredefinedCMapCount; ++p)
    EXPECT_EQ(PredefinedCMapPosition(kPredefinedCMapNames[size_t(p - 1)]), p);
  for (const char* absent : {"UniGB-UTF32-V", "identity-h", "", "Identity-H ", "Adobe-Japan1-7"})
    EXPECT_EQ(PredefinedCMapPosition(absent), 0) << absent;
  EXPECT_EQ(SharedPredefinedCMap(0), nullptr);
  EXPECT_EQ(SharedPredefinedCMap(166), nullptr);
}

TEST(PredefinedCMaps, OrderingTableFor) {
  struct {
    const char* encoding;
    const char* info;
    int charSet;
    int codePage;  // 0: no table
  } cases[] = {
      {"UniJIS-UCS2-H", "", 128, 932},
      {"90ms-RKSJ-V", "", 128, 932},
      {"H", "", 128, 932},
      {"Hiragana", "", 128, 932},
      {"78-EUC-V", "", 128, 932},
      {"GBK-EUC-H", "", 134, 936},
      {"UniGB-UCS2-H", "", 134, 936},
      {"KSCms-UHC-H", "", 129, 949},
      {"UniKS-UTF16-H", "", 129, 949},
      {"ETen-B5-H", "", 136, 950},
      {"UniCNS-UCS2-H", "", 136, 950},
      {"Identity-H", "Adobe-Japan1-4", 128, 932},
      {"Identity-V", "Adobe-GB1-5", 134, 936},
      {"Identity-H", "Adobe-Korea1-2", 129, 949},
      {"Identity-H", "Adobe-CNS1-0", 136, 950},
      {"Identity-H", "Adobe-Identity-0", 0, 0},
      {"Foo", "Adobe-Japan1-4", 0, 0},
      {"", "", 0, 0},
      {"Roman-X", "", 0, 0},
  };
  for (auto& c : cases) {
    TOrderingTable t = OrderingTableFor(c.encoding, c.info);
    EXPECT_EQ(t.CharSet, c.charSet) << c.encoding;
    if (c.codePage == 0)
      EXPECT_EQ(t.Table, nullptr) << c.encoding;
    else
      EXPECT_EQ(t.Table, &CIDToUnicodeTable(c.codePage)) << c.encoding;
  }
  // Unknown code pages fall back to Japan1.
  EXPECT_EQ(&CIDToUnicodeTable(1252), &CIDToUnicodeTable(932));
  EXPECT_NE(&CIDToUnicodeTable(936), &CIDToUnicodeTable(932));
}

TEST(PredefinedCMaps, CodePairsFromLittleEndianValues) {
  TCodePairList pairs = CodePairsFromTable(std::string("\xFD\xFF\x20\x00\x41\x30\x07", 7));
  ASSERT_EQ(pairs.size(), 3u);
  uint16_t v = 0;
  ASSERT_TRUE(FindCodePair(pairs, 2, v));
  EXPECT_EQ(v, 0x3041);
  ASSERT_TRUE(FindCodePair(pairs, 0, v));
  EXPECT_EQ(v, 0xFFFD);
  EXPECT_FALSE(FindCodePair(pairs, 3, v));
}

TEST(PredefinedCMaps, CIDToUnicodeTablesFromResources) {
  if (platform::LoadResource(11932).empty())
    GTEST_SKIP() << "CID-to-Unicode tables are not packed into the library yet";
  struct {
    int codePage;
    size_t entries;
  } cases[] = {{932, 23058}, {936, 65534}, {949, 18352}, {950, 19088}};
  for (auto& c : cases) {
    const TCodePairList& t = CIDToUnicodeTable(c.codePage);
    EXPECT_EQ(t.size(), c.entries) << c.codePage;
    uint16_t v = 0;
    EXPECT_TRUE(FindCodePair(t, 0, v) && v == 0xFFFD) << c.codePage;
    EXPECT_TRUE(FindCodePair(t, 1, v) && v == 0x0020) << c.codePage;
    EXPECT_TRUE(FindCodePair(t, 34, v) && v == 0x0041) << c.codePage;
  }
}

}  // namespace
}  // namespace pagelore
