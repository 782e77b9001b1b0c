#include "fonts/cff_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "fonts/sfnt.h"

namespace pagelore {
namespace {

// Hand-assembled CFF programs: header, Name, Top DICT, String and Global
// Subrs INDEXes, then CharStrings, charset and encoding.
std::string Index(const std::vector<std::string>& Items) {
  std::string out;
  out += char(Items.size() >> 8);
  out += char(Items.size() & 0xFF);
  if (Items.empty()) return out;
  out += char(2);  // offSize
  size_t offset = 1;
  auto put = [&](size_t v) {
    out += char(v >> 8);
    out += char(v & 0xFF);
  };
  put(offset);
  for (const std::string& s : Items) put(offset += s.size());
  for (const std::string& s : Items) out += s;
  return out;
}

std::string Int(int32_t v) {
  std::string out(1, char(29));
  for (int shift = 24; shift >= 0; shift -= 8) out += char((uint32_t(v) >> shift) & 0xFF);
  return out;
}

std::string Real(std::string_view Text) {
  std::vector<int> nibbles;
  for (size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c >= '0' && c <= '9') nibbles.push_back(c - '0');
    if (c == '.') nibbles.push_back(0xA);
    if (c == '-') nibbles.push_back(0xE);
    if (c == 'E') {
      bool minus = i + 1 < Text.size() && Text[i + 1] == '-';
      nibbles.push_back(minus ? 0xC : 0xB);
      if (minus) ++i;
    }
  }
  nibbles.push_back(0xF);
  if (nibbles.size() % 2) nibbles.push_back(0xF);
  std::string out(1, char(30));
  for (size_t i = 0; i < nibbles.size(); i += 2) out += char(nibbles[i] << 4 | nibbles[i + 1]);
  return out;
}

struct TFixture {
  int Glyphs = 4;
  std::vector<std::string> Strings;
  std::optional<int> CharsetId, EncodingId;  // predefined charset / encoding
  std::string Charset, Encoding;             // custom data (with its format byte)
  std::string FontMatrix;                    // encoded operands
  bool ROS = false;
  bool GlyphsLast = false;  // charset and encoding ahead of the CharStrings, as most writers lay them out

  std::string Build() const {
    std::string charStrings = Index(std::vector<std::string>(size_t(Glyphs), std::string(1, char(14))));
    auto top = [&](size_t charStringsAt, size_t charsetAt, size_t encodingAt) {
      std::string d;
      if (ROS) d += Int(391) + Int(392) + Int(0) + "\x0C\x1E";
      if (!FontMatrix.empty()) d += FontMatrix + "\x0C\x07";
      d += Int(int32_t(charStringsAt)) + "\x11";
      if (CharsetId) d += Int(*CharsetId) + "\x0F";
      if (!Charset.empty()) d += Int(int32_t(charsetAt)) + "\x0F";
      if (EncodingId) d += Int(*EncodingId) + "\x10";
      if (!Encoding.empty()) d += Int(int32_t(encodingAt)) + "\x10";
      return d;
    };
    std::string head = std::string("\x01\x00\x04\x04", 4) + Index({"F"});
    std::string tail = Index(Strings) + Index({});
    size_t start = head.size() + Index({top(0, 0, 0)}).size() + tail.size();
    if (GlyphsLast) {
      size_t encodingAt = start + Charset.size(), charStringsAt = encodingAt + Encoding.size();
      return head + Index({top(charStringsAt, start, encodingAt)}) + tail + Charset + Encoding + charStrings;
    }
    size_t charsetAt = start + charStrings.size(), encodingAt = charsetAt + Charset.size();
    return head + Index({top(start, charsetAt, encodingAt)}) + tail + charStrings + Charset + Encoding;
  }
};

std::string U16(uint16_t v) {
  return {char(v >> 8), char(v & 0xFF)};
}

TEST(CFFReader, StandardEncodingByDefault) {
  auto p = ReadCFF(TFixture().Build());
  EXPECT_TRUE(p->Readable);
  EXPECT_EQ(p->BuiltinEncoding()[0x41], "A");
  EXPECT_EQ(p->BuiltinEncoding()[0x20], "space");
  EXPECT_EQ(p->BuiltinEncoding()[0x27], "quoteright");
  EXPECT_EQ(p->BuiltinEncoding()[0xE1], "AE");
  EXPECT_EQ(p->BuiltinEncoding()[0], ".notdef");
  EXPECT_EQ(p->GlyphNamesByIndex, (std::vector<std::string>{".notdef", "space", "exclam", "quotedbl"}));
  EXPECT_EQ(p->Kind(), TFontProgramKind::CFF);
}

TEST(CFFReader, ExpertEncodingLeavesNamesEmpty) {
  TFixture f;
  f.EncodingId = 1;
  auto p = ReadCFF(f.Build());
  EXPECT_TRUE(p->Readable);
  for (const std::string& n : p->BuiltinEncoding()) EXPECT_EQ(n, "");
}

TEST(CFFReader, CustomEncodings) {
  TFixture f;
  f.Strings = {"Alpha", "Beta"};
  // Custom charset format 0: glyphs 1..3 are "Alpha", "C" and SID 999 (beyond the strings).
  f.Charset = std::string(1, '\0') + U16(391) + U16(36) + U16(999);
  struct {
    std::string encoding;
    std::vector<std::pair<int, std::string>> names;
  } cases[] = {
      // Format 0: the j-th code names glyph j.
      {std::string("\x00\x02\x41\x42", 4), {{0x41, "Alpha"}, {0x42, "C"}, {0x43, ".notdef"}, {0x20, ".notdef"}}},
      // Format 1: ranges name glyphs 1, 2, 3... in order; codes past 255 are ignored.
      {std::string("\x01\x02\x30\x00\xFE\x03", 6), {{0x30, "Alpha"}, {0xFE, "C"}, {0xFF, ""}, {0x31, ".notdef"}}},
      // Supplements give more codes to glyphs by their names (TeX fonts show "ff" at 11 and 174).
      {std::string("\x80\x01\x41\x01\xAE", 5) + U16(36), {{0x41, "Alpha"}, {0xAE, "C"}, {0x00, ".notdef"}}},
      {std::string("\x81\x01\x30\x00\x02\xAE", 6) + U16(392) + "\xAF" + U16(999),
       {{0x30, "Alpha"}, {0xAE, "Beta"}, {0xAF, ""}}},
      // A supplement cut short keeps the codes of the main part.
      {std::string("\x80\x01\x41", 3), {{0x41, "Alpha"}, {0x00, ".notdef"}}},
      // An unknown format leaves every name ".notdef".
      {std::string("\x05", 1), {{0x41, ".notdef"}}},
  };
  for (auto& c : cases) {
    f.Encoding = c.encoding;
    auto p = ReadCFF(f.Build());
    for (auto& [code, name] : c.names) EXPECT_EQ(p->BuiltinEncoding()[size_t(code)], name) << code;
  }
}

TEST(CFFReader, Charsets) {
  struct {
    std::optional<int> id;
    std::string custom;
    bool ros;
    std::vector<std::string> names;
  } cases[] = {
      {std::nullopt, "", false, {".notdef", "space", "exclam", "quotedbl"}},
      {0, "", false, {".notdef", "space", "exclam", "quotedbl"}},
      // Expert charsets name glyph i after standard string i + 1.
      {1, "", false, {"space", "exclam", "quotedbl", "numbersign"}},
      {2, "", false, {"space", "exclam", "quotedbl", "numbersign"}},
      // Format 1: first SID and a one-byte count of further glyphs.
      {std::nullopt, std::string(1, '\1') + U16(34) + '\1' + U16(391) + '\5', false, {".notdef", "A", "B", "X"}},
      // Format 2: the same with a two-byte count.
      {std::nullopt, std::string(1, '\2') + U16(66) + U16(2), false, {".notdef", "a", "b", "c"}},
      // A charset cut short leaves the remaining glyphs unnamed.
      {std::nullopt, std::string(1, '\0') + U16(34), false, {".notdef", "A", "", ""}},
      // CID-keyed: "CID:" and the CID.
      {std::nullopt, std::string(1, '\2') + U16(100) + U16(5), true, {"CID:0", "CID:100", "CID:101", "CID:102"}},
      {0, "", true, {"CID:0", "CID:1", "CID:2", "CID:3"}},
  };
  for (auto& c : cases) {
    TFixture f;
    f.Strings = {"X"};
    f.CharsetId = c.id;
    f.Charset = c.custom;
    f.ROS = c.ros;
    auto p = ReadCFF(f.Build());
    EXPECT_EQ(p->IsCIDKeyed, c.ros);
    EXPECT_EQ(p->GlyphNamesByIndex, c.names) << c.custom.size();
  }
}

TEST(CFFReader, GlyphScaleFromFontMatrix) {
  struct {
    std::string matrix;
    double scale;
  } cases[] = {
      {Real("0.0005") + Int(0) + Int(0) + Real("0.0005") + Int(0) + Int(0), 0.5},
      {Real("0.001") + Int(0) + Int(0) + Real("0.001") + Int(0) + Int(0), 1.0},
      {Real("1E-3") + Int(0) + Int(0) + Real("1E-3") + Int(0) + Int(0), 1.0},
      {Real("0.002"), 2.0},
      {Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + Int(0), 1.0},
      {Real("1E999"), 1.0},
      {"", 1.0},
  };
  for (auto& c : cases) {
    TFixture f;
    f.FontMatrix = c.matrix;
    EXPECT_DOUBLE_EQ(ReadCFF(f.Build())->GlyphScale(), c.scale);
  }
  EXPECT_DOUBLE_EQ(GlyphScale(nullptr), 1.0);
}

// An sfnt wrapper with the given version and tables (tag, data).
std::string Sfnt(std::string_view Version, const std::vector<std::pair<std::string, std::string>>& Tables) {
  std::string out(Version);
  out += U16(uint16_t(Tables.size())) + std::string(6, '\0');
  size_t at = out.size() + 16 * Tables.size();
  std::string data;
  for (auto& [tag, bytes] : Tables) {
    uint32_t offset = uint32_t(at + data.size());
    out += tag + std::string(4, '\0') + U16(uint16_t(offset >> 16)) + U16(uint16_t(offset)) +
           U16(uint16_t(bytes.size() >> 16)) + U16(uint16_t(bytes.size()));
    data += bytes;
  }
  return out + data;
}

TEST(CFFReader, OpenTypeWrapped) {
  TFixture f;
  f.Encoding = std::string("\x00\x01\x41", 3);
  std::string cff = f.Build();
  std::string otf = Sfnt("OTTO", {{"head", std::string(54, '\0')}, {"CFF ", cff}});
  EXPECT_EQ(CFFTableOffset(otf), 12u + 32u + 54u);
  auto p = ReadCFF(otf);
  EXPECT_TRUE(p->Readable);
  EXPECT_EQ(p->BuiltinEncoding()[0x41], "space");
  // OTTO without a CFF table cannot be read.
  EXPECT_FALSE(ReadCFF(Sfnt("OTTO", {{"head", "x"}}))->Readable);
}

TEST(Sfnt, CFFTableOffset) {
  std::string cff = "CFFDATA";
  EXPECT_EQ(CFFTableOffset(Sfnt(std::string("\x00\x01\x00\x00", 4), {{"glyf", "g"}, {"CFF ", cff}})), 12u + 32u + 1u);
  EXPECT_EQ(CFFTableOffset(Sfnt("true", {{"CFF ", cff}})), 28u);
  EXPECT_EQ(CFFTableOffset(Sfnt("typ1", {{"CFF ", cff}})), 28u);
  EXPECT_EQ(CFFTableOffset(Sfnt("wOFF", {{"CFF ", cff}})), 0u);
  EXPECT_EQ(CFFTableOffset(Sfnt("OTTO", {{"glyf", cff}})), 0u);
  // A directory that claims more tables than it holds.
  std::string cut = Sfnt("OTTO", {{"CFF ", cff}});
  cut[5] = char(200);
  EXPECT_EQ(CFFTableOffset(cut.substr(0, 12 + 16)), 28u);
  EXPECT_EQ(CFFTableOffset(cut.substr(0, 12 + 15)), 0u);
  EXPECT_EQ(CFFTableOffset(""), 0u);
}

// A cmap's subtable records: one whose offset lies past the table (near
// 2^32 too, where offset + 4 would wrap in 32 bits) is passed over.
TEST(Sfnt, CmapRecordsPastTheTableAreSkipped) {
  const std::string format0 = U16(0) + U16(262) + U16(0) + std::string(255, '\0') + "\x07";
  auto cmap = [&](uint32_t BadOffset) {
    const uint32_t good = 4 + 2 * 8;
    return U16(0) + U16(2) + U16(3) + U16(1) + U16(uint16_t(BadOffset >> 16)) + U16(uint16_t(BadOffset)) + U16(3) +
           U16(1) + U16(uint16_t(good >> 16)) + U16(uint16_t(good)) + format0;
  };
  for (uint32_t bad : {0xFFFFFFFFu, 0xFFFFFFFDu, 0xFFFFFFFCu, 0x80000000u, 4u + 16u + 262u}) {
    SCOPED_TRACE(bad);
    const std::string table = cmap(bad);  // the subtable views it
    const TCmapSubtable t = TCmapSubtable::Find(table, 3, 1);
    ASSERT_FALSE(t.Empty());
    EXPECT_EQ(t.Glyph(255), 7u);
  }
}

TEST(CFFReader, UnreadableProgramsGiveEmptyNames) {
  std::string huge = std::string("\x01\x00\x04\x04", 4) + "\xFF\xFF\x04" + std::string(100, '\x01');
  for (const std::string& bytes : {std::string(), std::string("\x01\x00", 2), std::string("\x01\x00\xFF\x04", 4), huge,
                                   std::string("\x01\x00\x04\x04\x00\x00\x00\x00", 8)}) {
    auto p = ReadCFF(bytes);
    EXPECT_FALSE(p->Readable);
    EXPECT_DOUBLE_EQ(p->GlyphScale(), 1.0);
    for (const std::string& n : p->BuiltinEncoding()) ASSERT_EQ(n, "");
  }
}

TEST(CFFReader, DamagedProgramsNeverCrash) {
  TFixture f;
  f.Strings = {"Alpha"};
  f.Charset = std::string(1, '\1') + U16(391) + '\2';
  f.Encoding = std::string("\x01\x01\x41\x02", 4);
  f.FontMatrix = Real("0.0005") + Int(0);
  const std::string good = f.Build();
  for (size_t n = 0; n < good.size(); ++n) ReadCFF(good.substr(0, n));
  std::mt19937 rng(11);
  for (int round = 0; round < 2000; ++round) {
    std::string bad = good;
    for (int k = 0; k < 4; ++k) bad[rng() % bad.size()] = char(rng());
    auto p = ReadCFF(bad);
    ASSERT_LE(p->GlyphNamesByIndex.size(), 65535u);
  }
}

// What a program's first bytes give, when their end decided nothing, is
// what the whole program gives.
TEST(CFFReader, FirstBytesReadAsTheWholeUnlessCut) {
  auto same = [](const TPDFType1Decoder& a, const TPDFType1Decoder& b) {
    return a.Readable == b.Readable && a.IsCIDKeyed == b.IsCIDKeyed && a.GlyphScale() == b.GlyphScale() &&
           a.BuiltinEncoding() == b.BuiltinEncoding() && a.GlyphNamesByIndex == b.GlyphNamesByIndex;
  };
  std::vector<std::string> programs;
  for (bool last : {false, true}) {
    TFixture f;
    f.GlyphsLast = last;
    f.Glyphs = 6;
    f.Strings = {"Alpha", "Beta"};
    f.FontMatrix = Real("0.0005") + Int(0);
    for (const std::string& charset : {std::string(), std::string(1, '\0') + U16(391) + U16(36) + U16(999),
                                       std::string(1, '\1') + U16(391) + '\4', std::string(1, '\2') + U16(66) + U16(4)})
      for (const std::string& encoding :
           {std::string(), std::string("\x00\x02\x41\x42", 4), std::string("\x81\x01\x30\x00\x02\xAE", 6) + U16(392),
            std::string("\x80\x01\x41", 3)}) {
        f.Charset = charset;
        f.Encoding = encoding;
        f.ROS = charset.size() == 5;
        programs.push_back(f.Build());
      }
  }
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    std::string bad = programs[rng() % programs.size()];
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = char(rng());
    programs.push_back(bad);
  }
  size_t taken = 0;
  for (const std::string& whole : programs) {
    auto full = ReadCFF(whole);
    for (size_t n = 0; n < whole.size(); ++n) {
      bool cut = false;
      auto part = ReadCFF(std::string_view(whole).substr(0, n), cut);
      if (cut) continue;
      ++taken;
      ASSERT_TRUE(same(*part, *full)) << n << " of " << whole.size();
    }
    bool cut = false;
    ASSERT_TRUE(same(*ReadCFF(whole, cut), *full));
  }
  // The charset and encoding ahead of the glyphs: the glyphs' bytes are not needed.
  TFixture f;
  f.GlyphsLast = true;
  f.Glyphs = 40;
  const std::string whole = f.Build();
  bool cut = false;
  ReadCFF(std::string_view(whole).substr(0, whole.size() - 40), cut);
  EXPECT_FALSE(cut);
  EXPECT_GT(taken, 0u);
  // An OpenType wrapper is read whole.
  cut = false;
  ReadCFF(std::string("OTTO") + whole, cut);
  EXPECT_TRUE(cut);
}

}  // namespace
}  // namespace pagelore
