#include "fonts/tounicode_ranges.h"

#include <gtest/gtest.h>

#include <random>

namespace pagelore {
namespace {

struct TRange {
  uint16_t low, high;
  std::vector<int32_t> dest;
  bool operator==(const TRange&) const = default;
};

std::vector<TRange> Read(std::string_view Text) {
  std::vector<TRange> out;
  for (const TToUnicodeRange& r : ReadToUnicodeRanges(Text)) out.push_back({r.Low, r.High, r.Destination});
  return out;
}

constexpr const char* kCodespace = "1 begincodespacerange <00> <FF> endcodespacerange\n";

std::string WithCodespace(std::string_view Body) {
  return std::string(kCodespace) + std::string(Body);
}

TEST(ToUnicodeRanges, Sections) {
  struct {
    std::string text;
    std::vector<TRange> ranges;
  } cases[] = {
      {WithCodespace("2 beginbfchar <20> <0020> <41> <0041> endbfchar"), {{0x20, 0x20, {0x20}}, {0x41, 0x41, {0x41}}}},
      // Declared counts play no part.
      {WithCodespace("1 beginbfchar <01> <0041> <02> <0042> endbfchar"), {{1, 1, {0x41}}, {2, 2, {0x42}}}},
      {WithCodespace("1 beginbfrange <0001> <0003> [<0041> <0042> <0043>] endbfrange"),
       {{1, 1, {0x41}}, {2, 2, {0x42}}, {3, 3, {0x43}}}},
      // Destinations longer than 4 digits split into units; all of them are kept.
      {WithCodespace("1 beginbfrange <01> <03> <00660069006C00740065> endbfrange"),
       {{1, 3, {0x66, 0x69, 0x6C, 0x74, 0x65}}}},
      // A partial group at the end is dropped; up to 4 digits are one value.
      {WithCodespace("2 beginbfchar <01> <004100420> <02> <41> endbfchar"), {{1, 1, {0x41, 0x42}}, {2, 2, {0x41}}}},
      // Sections in file order, bfrange and bfchar interleaved.
      {WithCodespace("beginbfchar <05> <0045> endbfchar beginbfrange <10> <11> <0061> endbfrange "
                     "beginbfchar <06> <0046> endbfchar"),
       {{5, 5, {0x45}}, {0x10, 0x11, {0x61}}, {6, 6, {0x46}}}},
      // Ranges beyond 16 bits are skipped; low > high is kept.
      {WithCodespace("beginbfrange <10000> <10001> <0041> <0005> <0001> <0042> endbfrange"), {{5, 1, {0x42}}}},
      // Codes above 0xFFFF in char sections are skipped, the reading goes on.
      {WithCodespace("beginbfchar <12345> <0041> <07> <0047> endbfchar"), {{7, 7, {0x47}}}},
      // cid sections: the destination is a character number in decimal (or written in hexadecimal).
      {WithCodespace("begincidrange <00> <7F> <0000> endcidrange"), {{0, 0x7F, {0}}}},
      {WithCodespace("1 begincidrange <20> <7E> 32 endcidrange 2 begincidchar <41> 20013 <42>\n131083 endcidchar"),
       {{0x20, 0x7E, {0x20}}, {0x41, 0x41, {0x4E2D}}, {0x42, 0x42, {0xD840, 0xDC0B}}}},
      // A range starting beyond U+FFFF keeps its pair (RangeText steps the character).
      {WithCodespace("begincidrange <08> <09> 131083 endcidrange"), {{8, 9, {0xD840, 0xDC0B}}}},
      // Five or six digits are one character; blanks between digits do not count.
      {WithCodespace("beginbfchar <01> <20BB7> <02> <D842 DFB7> <03> <0 041> endbfchar"),
       {{1, 1, {0xD842, 0xDFB7}}, {2, 2, {0xD842, 0xDFB7}}, {3, 3, {0x41}}}},
      // All four forms mixed, read in file order (a cid section before a bf one included).
      {WithCodespace("begincidchar <02> 66 endcidchar beginbfchar <01> <0041> endbfchar "
                     "begincidrange <05> <06> 100 endcidrange beginbfrange <03> <04> <0061> endbfrange"),
       {{2, 2, {0x42}}, {1, 1, {0x41}}, {5, 6, {100}}, {3, 4, {0x61}}}},
      // A cid section's word where a number belongs ends that section only.
      {WithCodespace("begincidchar <01> 65 <02> /B endcidchar beginbfchar <03> <0043> endbfchar"),
       {{1, 1, {0x41}}, {3, 3, {0x43}}}},
      // "<>" maps a code to no text (a ligature's parts, whose text the last code carries).
      {WithCodespace("3 beginbfchar <03> <> <04> <> <05> <0041> endbfchar"), {{3, 3, {}}, {4, 4, {}}, {5, 5, {0x41}}}},
      {WithCodespace("1 beginbfrange <10> <12> <> endbfrange"), {{0x10, 0x12, {}}}},
  };
  for (auto& c : cases) EXPECT_EQ(Read(c.text), c.ranges) << c.text;
}

// Codes are numbers here, so the codespace decides nothing: maps without one
// (or with one this reader cannot follow) are read all the same.
TEST(ToUnicodeRanges, NoCodespaceNeeded) {
  const char* body = "1 beginbfchar <20> <0020> endbfchar";
  for (std::string text : {std::string(body), std::string("endcodespacerange begincodespacerange <00> <FF> ") + body,
                           std::string("begincodespacerange <00> endcodespacerange ") + body})
    EXPECT_EQ(Read(text), (std::vector<TRange>{{0x20, 0x20, {0x20}}})) << text;
}

// A destination beyond U+FFFF steps as one character: the low unit carries
// into the high one, and nothing comes past U+10FFFF. Other destinations add
// the offset to every unit.
TEST(ToUnicodeRanges, RangeTextStepsCharacters) {
  struct {
    std::string text;
    uint32_t code;
    std::u16string expected;
  } cases[] = {
      {"beginbfrange <0003> <0005> <D835DC65> endbfrange", 4, u"\U0001D466"},
      {"beginbfrange <0003> <0005> <D835DC65> endbfrange", 3, u"\U0001D465"},
      {"beginbfrange <01> <03> <D83FDFFF> endbfrange", 2, u"\U00020000"},
      {"beginbfrange <00> <FF> <DBFFDFFE> endbfrange", 1, u"\U0010FFFF"},
      {"beginbfrange <00> <FF> <DBFFDFFE> endbfrange", 2, u""},
      {"begincidrange <08> <09> 131083 endcidrange", 9, u"\U0002000C"},
      {"beginbfrange <01> <03> <00660069> endbfrange", 2, u"gj"},
      {"beginbfchar <01> <D842DFB7> endbfchar", 1, u"\U00020BB7"},
  };
  for (const auto& c : cases) {
    TToUnicodeRanges ranges = ReadToUnicodeRanges(c.text);
    ASSERT_EQ(ranges.size(), 1u) << c.text;
    EXPECT_EQ(RangeText(ranges[0], c.code), c.expected) << c.text << " " << c.code;
  }
}

TEST(ToUnicodeRanges, TokenFailuresEndSections) {
  struct {
    std::string text;
    std::vector<TRange> ranges;
  } cases[] = {
      // A ">" before the next "<" drops the rest of the section.
      {WithCodespace("beginbfchar <01> <0041> > <02> <0042> endbfchar beginbfchar <03> <0043> endbfchar"),
       {{1, 1, {0x41}}, {3, 3, {0x43}}}},
      // Invalid digits read as -1 and end a char section.
      {WithCodespace("beginbfchar <01> <0041> <zz> <0042> endbfchar"), {{1, 1, {0x41}}}},
      // A "[" where a code is expected reads as -2 and ends a range section.
      {WithCodespace("beginbfrange <01> [ <02> <0041> endbfrange"), {}},
      // Missing end keyword of a range section: nothing more is read.
      {WithCodespace("beginbfchar <01> <0041> endbfchar beginbfrange <02> <03> <0042>"), {{1, 1, {0x41}}}},
      // A char section without its end keyword ends at endcmap.
      {WithCodespace("beginbfchar <01> <0041> endcmap <02> <0042>"), {{1, 1, {0x41}}}},
      {WithCodespace("beginbfchar <01> <0041>"), {}},
  };
  for (auto& c : cases) EXPECT_EQ(Read(c.text), c.ranges) << c.text;
}

TEST(ToUnicodeRanges, ShortArraysAndMissingDestinationsMapNothing) {
  // A "]" ends an array; the codes it does not reach stay unmapped, and the
  // next range is read as a range.
  EXPECT_EQ(Read(WithCodespace("beginbfrange <01> <05> [<0041> <0042>] <10> <10> <0061> endbfrange")),
            (std::vector<TRange>{{1, 1, {0x41}}, {2, 2, {0x42}}, {0x10, 0x10, {0x61}}}));
  // The text ending inside an array or before a destination adds nothing.
  EXPECT_TRUE(Read(WithCodespace("beginbfrange <0000> <FFFF> [ endbfrange")).empty());
  EXPECT_TRUE(Read(WithCodespace("beginbfrange <00> <FF> endbfrange")).empty());
  // Array destinations of 0xFFFF or more are skipped.
  EXPECT_EQ(Read(WithCodespace("beginbfrange <01> <02> [<FFFF> <0042>] endbfrange")),
            (std::vector<TRange>{{2, 2, {0x42}}}));
}

TEST(ToUnicodeRanges, RangeTextAddsTheOffsetToEveryUnit) {
  TToUnicodeRanges r =
      ReadToUnicodeRanges(WithCodespace("beginbfrange <01> <03> <00660069> <10> <11> <FFFF> endbfrange"));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(RangeText(r[0], 2), u"gj");
  EXPECT_EQ(RangeText(r[1], 0x11), std::u16string(1, u'\0'));
  TToUnicodeIndex index = IndexToUnicodeRanges(r);
  EXPECT_EQ(index.Find(3), 0);
  EXPECT_EQ(index.Find(4), -1);
  // A later entry overrides an earlier one: a bfchar that corrects a range.
  TToUnicodeRanges thai = ReadToUnicodeRanges(
      WithCodespace("beginbfrange <0010> <0020> <0E3C> endbfrange beginbfchar <0018> <0E48> endbfchar"));
  TToUnicodeIndex last = IndexToUnicodeRanges(thai);
  EXPECT_EQ(last.Find(0x18), 1);
  EXPECT_EQ(last.Find(0x17), 0);
  EXPECT_EQ(RangeText(thai[size_t(last.Find(0x18))], 0x18), u"\u0E48");
}

TEST(ToUnicodeRanges, HostileInputStaysBounded) {
  // A huge array range over a short text ends with the text.
  EXPECT_TRUE(Read(WithCodespace("beginbfrange <00000000> <7FFFFFFF> [ <0041> endbfrange")).size() == 1);
  // Destinations are cut to a bound: every code of a range repeats them.
  std::string longDest;
  for (size_t i = 0; i < kMaxDestinationUnits + 10; ++i) longDest += "0041";
  auto cut = Read(WithCodespace("beginbfrange <00> <FF> <" + longDest + "> endbfrange"));
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].dest.size(), kMaxDestinationUnits);
  std::mt19937 rng(3);
  const char alphabet[] = "<>[]01F beginbfrange endbfrange beginbfchar endbfchar endcmap";
  for (int round = 0; round < 300; ++round) {
    std::string text(kCodespace);
    for (int i = 0; i < 300; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    for (const TToUnicodeRange& r : ReadToUnicodeRanges(text)) ASSERT_FALSE(r.Destination.empty());
  }
}

}  // namespace
}  // namespace pagelore
