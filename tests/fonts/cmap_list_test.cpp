#include "fonts/cmap_list.h"

#include <gtest/gtest.h>

#include <set>

#include "font_test_support.h"
#include "fonts/cmap_parser.h"
#include "fonts/predefined_cmaps.h"

namespace pagelore {
namespace {

using testing::HavePackedCMaps;
using testing::HavePredefinedFiles;

constexpr const char* kOneByteCMap =
    "begincmap /CMapType 1 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "2 begincidrange <20> <7E> 1 <8140> <8150> 633 endcidrange\nendcmap\n";

TEST(CMapList, AddCMapRegistersOncePerName) {
  TPDFCMapList list;
  EXPECT_EQ(list.AddCMap("A", kOneByteCMap), 0);
  EXPECT_EQ(list.AddCMap("B", "begincmap endcmap "), 1);
  EXPECT_EQ(list.AddCMap("A", "anything"), 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.At(0)->RegisteredName, "A");
  // A failing parse registers nothing.
  EXPECT_EQ(list.AddCMap("C", "begincmap 1 beginbfchar <01> /x endbfchar "), -1);
  EXPECT_EQ(list.IndexOf("C"), -1);
  // Embedded CMaps get no parent even when they name one.
  EXPECT_EQ(list.AddCMap("D", "begincmap /Identity-H usecmap endcmap "), 2);
  EXPECT_EQ(list.At(2)->ParentName, "Identity-H");
  EXPECT_EQ(list.At(2)->ParentIndex, -1);
  // Names are case-sensitive and unknown ones give -1.
  EXPECT_EQ(list.FindOrLoadCMap("a"), -1);
  EXPECT_EQ(list.FindOrLoadCMap("No-Such-CMap"), -1);
  EXPECT_EQ(list.FindOrLoadCMap("A"), 0);
}

TEST(CMapList, LookupAndSplitOutsideTheListGiveNothing) {
  TPDFCMapList list;
  EXPECT_EQ(list.CMapLookup(-1, 0x41), -1);
  EXPECT_EQ(list.CMapLookup(0, 0x41), -1);
  EXPECT_TRUE(list.SplitByCMap(-1, "AB").empty());
  EXPECT_TRUE(list.SplitByCMap(3, "AB").empty());
}

TEST(CMapList, SplitByCMap) {
  TPDFCMapList list;
  int32_t one = list.AddCMap("one", kOneByteCMap);
  int32_t two = list.AddCMap("two", "begincmap /CMapType 1 def 1 begincidrange <0000> <FFFF> 0 endcidrange endcmap ");
  struct {
    int32_t cmap;
    std::string bytes;
    std::vector<uint16_t> codes;
  } cases[] = {
      {one, "\x41\x81\x40\x42", {0x41, 0x8140, 0x42}},
      // An unmapped byte takes the next one with it, even when that one maps alone.
      {one, "\x01\x41", {0x0141}},
      // An unmapped last byte stands alone.
      {one, "\x41\x81", {0x41, 0x81}},
      {two, std::string("\x00\x41\x30", 3), {0x0041}},
      {two, "", {}},
  };
  for (auto& c : cases) EXPECT_EQ(list.SplitByCMap(c.cmap, c.bytes), c.codes) << c.bytes;
}

// The predefined set, read through the list from the original files.
class PredefinedCMapFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HavePredefinedFiles()) GTEST_SKIP() << "no predefined CMap files in " << testing::kPredefinedCMapDir;
    List.SetPredefinedSource(&testing::PredefinedFileSource, nullptr);
  }
  TPDFCMapList List;
};

TEST_F(PredefinedCMapFiles, AllParseAndSeventyLinkAParent) {
  int parents = 0;
  std::set<std::string> grandparents;
  for (std::string_view name : kPredefinedCMapNames) {
    std::string text = testing::PredefinedCMapFile(name);
    ASSERT_FALSE(text.empty()) << name;
    TCMap cmap;
    ASSERT_TRUE(ParseCMap(text, cmap)) << name;
    EXPECT_EQ(cmap.MappingKind, kCMapKindCID) << name;
    // Only CMaps that take everything from their parent map nothing themselves.
    EXPECT_TRUE(!cmap.CIDMappings().empty() || !cmap.ParentName.empty()) << name;
    if (cmap.ParentName.empty()) continue;
    TPDFCMapList list;
    list.SetPredefinedSource(&testing::PredefinedFileSource, nullptr);
    int32_t i = list.FindOrLoadCMap(name);
    ASSERT_EQ(i, 0) << name;
    int32_t parent = list.At(i)->ParentIndex;
    ASSERT_GT(parent, 0) << name;
    EXPECT_EQ(list.At(parent)->RegisteredName, cmap.ParentName);
    ++parents;
    if (list.At(parent)->ParentIndex >= 0) grandparents.insert(std::string(name));
  }
  EXPECT_EQ(parents, 70);
  EXPECT_EQ(grandparents, std::set<std::string>{"ETenms-B5-V"});
}

TEST_F(PredefinedCMapFiles, VerticalLoadsItsHorizontalParent) {
  EXPECT_EQ(List.FindOrLoadCMap("90ms-RKSJ-V"), 0);
  EXPECT_EQ(List.Count(), 2);
  EXPECT_EQ(List.At(1)->RegisteredName, "90ms-RKSJ-H");
  EXPECT_EQ(List.At(0)->ParentIndex, 1);
  EXPECT_EQ(List.FindOrLoadCMap("90ms-RKSJ-H"), 1);
  // Codes only the parent maps are found through it.
  EXPECT_EQ(List.CMapLookup(0, 0x41), List.CMapLookup(1, 0x41));
  EXPECT_NE(List.CMapLookup(0, 0x41), -1);
}

TEST_F(PredefinedCMapFiles, ParentOfParentIsNotAsked) {
  int32_t v = List.FindOrLoadCMap("ETenms-B5-V");
  int32_t h = List.IndexOf("ETenms-B5-H");
  int32_t base = List.IndexOf("ETen-B5-H");
  ASSERT_GE(h, 0);
  ASSERT_GE(base, 0);
  // Big5 two-byte codes live in ETen-B5-H; ETenms-B5-H adds only one-byte ones.
  EXPECT_NE(List.CMapLookup(base, 0xA140), -1);
  EXPECT_EQ(List.CMapLookup(h, 0xA140), List.CMapLookup(base, 0xA140));
  EXPECT_EQ(List.CMapLookup(v, 0xA140), -1);
}

TEST_F(PredefinedCMapFiles, IdentityAndShiftJIS) {
  int32_t identity = List.FindOrLoadCMap("Identity-H");
  for (uint32_t code = 0; code <= 0xFFFF; ++code) ASSERT_EQ(List.CMapLookup(identity, code), int32_t(code));
  EXPECT_EQ(List.SplitByCMap(identity, std::string("\x00\x41\x30", 3)), (std::vector<uint16_t>{0x0041}));
  int32_t sjis = List.FindOrLoadCMap("90ms-RKSJ-H");
  EXPECT_TRUE(List.At(sjis)->HasOneByteCodes);
  EXPECT_EQ(List.SplitByCMap(sjis, "\x41\x82\xA0"), (std::vector<uint16_t>{0x41, 0x82A0}));
  EXPECT_EQ(List.CMapLookup(sjis, 0x82A0), 843);
}

// The same through the packed resources and the process-wide cache.
TEST(PredefinedCMapResources, LoadThroughTheCache) {
  if (!HavePackedCMaps()) GTEST_SKIP() << "predefined CMaps are not packed into the library yet";
  for (int p = 1; p <= kPredefinedCMapCount; ++p) {
    const TCMap* shared = SharedPredefinedCMap(p);
    ASSERT_NE(shared, nullptr) << kPredefinedCMapNames[size_t(p - 1)];
    EXPECT_EQ(SharedPredefinedCMap(p), shared);
  }
  TPDFCMapList list;
  ASSERT_EQ(list.FindOrLoadCMap("90ms-RKSJ-V"), 0);
  EXPECT_EQ(list.At(1)->RegisteredName, "90ms-RKSJ-H");
  EXPECT_EQ(list.At(0)->ParentIndex, 1);
  // A second list shares the tables but has its own list fields.
  TPDFCMapList other;
  ASSERT_EQ(other.FindOrLoadCMap("90ms-RKSJ-H"), 0);
  EXPECT_EQ(other.At(0)->Tables(), list.At(1)->Tables());
  EXPECT_EQ(other.SplitByCMap(0, "\x41\x82\xA0"), (std::vector<uint16_t>{0x41, 0x82A0}));
  int32_t identity = other.FindOrLoadCMap("Identity-H");
  for (uint32_t code = 0; code <= 0xFFFF; code += 7) ASSERT_EQ(other.CMapLookup(identity, code), int32_t(code));
}

}  // namespace
}  // namespace pagelore
