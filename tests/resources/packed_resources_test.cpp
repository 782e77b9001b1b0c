#include "resources/packed_resources.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace pagelore {
namespace {

// The predefined CMaps in resource order: the CMap at position p has identifier 11000 + p.
std::vector<std::string> CMapNames() {
  std::istringstream in(
      "78-EUC-H 78-EUC-V 78-H 78-RKSJ-H 78-RKSJ-V 78-V 78ms-RKSJ-H 78ms-RKSJ-V 83pv-RKSJ-H 90ms-RKSJ-H "
      "90ms-RKSJ-V 90msp-RKSJ-H 90msp-RKSJ-V 90pv-RKSJ-H 90pv-RKSJ-V Add-H Add-RKSJ-H Add-RKSJ-V Add-V "
      "Adobe-CNS1-0 Adobe-CNS1-1 Adobe-CNS1-2 Adobe-CNS1-3 Adobe-CNS1-4 Adobe-CNS1-5 Adobe-CNS1-6 Adobe-GB1-0 "
      "Adobe-GB1-1 Adobe-GB1-2 Adobe-GB1-3 Adobe-GB1-4 Adobe-GB1-5 Adobe-Japan1-0 Adobe-Japan1-1 Adobe-Japan1-2 "
      "Adobe-Japan1-3 Adobe-Japan1-4 Adobe-Japan1-5 Adobe-Japan1-6 Adobe-Korea1-0 Adobe-Korea1-1 Adobe-Korea1-2 "
      "B5-H B5-V B5pc-H B5pc-V CNS-EUC-H CNS-EUC-V CNS1-H CNS1-V CNS2-H CNS2-V ETen-B5-H ETen-B5-V ETenms-B5-H "
      "ETenms-B5-V ETHK-B5-H ETHK-B5-V EUC-H EUC-V Ext-H Ext-RKSJ-H Ext-RKSJ-V Ext-V GB-EUC-H GB-EUC-V GB-H GB-V "
      "GBK-EUC-H GBK-EUC-V GBK2K-H GBK2K-V GBKp-EUC-H GBKp-EUC-V GBpc-EUC-H GBpc-EUC-V GBT-EUC-H GBT-EUC-V GBT-H "
      "GBT-V GBTpc-EUC-H GBTpc-EUC-V H Hankaku Hiragana HKdla-B5-H HKdla-B5-V HKdlb-B5-H HKdlb-B5-V HKgccs-B5-H "
      "HKgccs-B5-V HKm314-B5-H HKm314-B5-V HKm471-B5-H HKm471-B5-V HKscs-B5-H HKscs-B5-V Identity-H Identity-V "
      "Katakana KSC-EUC-H KSC-EUC-V KSC-H KSC-Johab-H KSC-Johab-V KSC-V KSCms-UHC-H KSCms-UHC-HW-H KSCms-UHC-HW-V "
      "KSCms-UHC-V KSCpc-EUC-H KSCpc-EUC-V NWP-H NWP-V RKSJ-H RKSJ-V Roman UniCNS-UCS2-H UniCNS-UCS2-V "
      "UniCNS-UTF16-H UniCNS-UTF16-V UniCNS-UTF32-H UniCNS-UTF32-V UniCNS-UTF8-H UniCNS-UTF8-V UniGB-UCS2-H "
      "UniGB-UCS2-V UniGB-UTF16-H UniGB-UTF16-V UniGB-UTF32-H UniGB-UTF8-H UniGB-UTF8-V UniJIS-UCS2-H "
      "UniJIS-UCS2-HW-H UniJIS-UCS2-HW-V UniJIS-UCS2-V UniJIS-UTF16-H UniJIS-UTF16-V UniJIS-UTF32-H "
      "UniJIS-UTF32-V UniJIS-UTF8-H UniJIS-UTF8-V UniJIS2004-UTF16-H UniJIS2004-UTF16-V UniJIS2004-UTF32-H "
      "UniJIS2004-UTF32-V UniJIS2004-UTF8-H UniJIS2004-UTF8-V UniJISPro-UCS2-HW-V UniJISPro-UCS2-V "
      "UniJISPro-UTF8-V UniJISX0213-UTF32-H UniJISX0213-UTF32-V UniJISX02132004-UTF32-H UniJISX02132004-UTF32-V "
      "UniKS-UCS2-H UniKS-UCS2-V UniKS-UTF16-H UniKS-UTF16-V UniKS-UTF32-H UniKS-UTF32-V UniKS-UTF8-H "
      "UniKS-UTF8-V V WP-Symbol");
  std::vector<std::string> names;
  for (std::string n; in >> n;) names.push_back(n);
  return names;
}

TEST(PackedResources, TableIsSortedAndUnique) {
  ASSERT_GT(platform::kPackedResourceCount, 0u);
  for (size_t i = 1; i < platform::kPackedResourceCount; ++i)
    EXPECT_LT(platform::kPackedResources[i - 1].Id, platform::kPackedResources[i].Id);
  std::string_view data;
  EXPECT_FALSE(platform::FindResource(11000, data));
  EXPECT_FALSE(platform::FindResource(11166, data));
  EXPECT_FALSE(platform::FindResource(-1, data));
  EXPECT_TRUE(platform::LoadResource(11931).empty());
}

TEST(PackedResources, EveryPredefinedCMapIsPresentAndNamed) {
  const std::vector<std::string> names = CMapNames();
  ASSERT_EQ(names.size(), 165u);
  for (size_t p = 1; p <= names.size(); ++p) {
    const std::string text = platform::LoadResource(static_cast<int>(11000 + p));
    ASSERT_FALSE(text.empty()) << names[p - 1];
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 Resource-CMap", 0), 0u) << names[p - 1];
    EXPECT_NE(text.find("/CMapName /" + names[p - 1] + " "), std::string::npos) << names[p - 1];
    EXPECT_NE(text.find("endcmap"), std::string::npos) << names[p - 1];
  }
}

TEST(PackedResources, CIDToUnicodeTables) {
  struct {
    int id;
    size_t entries;
  } tables[] = {{11932, 23058}, {11936, 65534}, {11949, 18352}, {11950, 19088}};
  for (const auto& t : tables) {
    const std::string data = platform::LoadResource(t.id);
    ASSERT_EQ(data.size(), 2 * t.entries) << t.id;
    auto entry = [&](size_t cid) {
      return static_cast<unsigned>(static_cast<unsigned char>(data[2 * cid]) |
                                   static_cast<unsigned char>(data[2 * cid + 1]) << 8);
    };
    EXPECT_EQ(entry(0), 0xFFFDu) << t.id;
    EXPECT_EQ(entry(1), 0x0020u) << t.id;
    EXPECT_EQ(entry(34), 0x0041u) << t.id;
  }
  // Adobe-GB1 maps CIDs up to 30283; the rest of its table is unmapped.
  const std::string gb = platform::LoadResource(11936);
  for (size_t cid = 30284; cid < 65534; cid += 997) {
    EXPECT_EQ(static_cast<unsigned char>(gb[2 * cid]), 0xFD) << cid;
    EXPECT_EQ(static_cast<unsigned char>(gb[2 * cid + 1]), 0xFF) << cid;
  }
}

TEST(PackedResources, GlyphListAndCJKWidths) {
  const std::string list = platform::LoadResource(15902);
  ASSERT_GT(list.size(), 58u * 3);
  // The first bucket ('A') starts right after the index (1-based position 175): the name "A".
  EXPECT_EQ(std::string(list, 0, 3), std::string("\xAF\x00\x00", 3));
  EXPECT_EQ(std::string(list, 174, 4), std::string("\x01"
                                                   "A"
                                                   "\x41\x00",
                                                   4));

  const std::string widths = platform::LoadResource(15903);
  ASSERT_EQ(widths.size(), 6u * 513);
  const unsigned char highs[6] = {0, 32, 3, 1, 251, 255};
  for (size_t r = 0; r < 6; ++r) EXPECT_EQ(static_cast<unsigned char>(widths[r * 513]), highs[r]) << r;
}

}  // namespace
}  // namespace pagelore
