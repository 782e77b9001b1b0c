#include "fonts/type1_reader.h"

#include <gtest/gtest.h>

#include "font_test_support.h"
#include "structure/pdf_structure.h"

namespace pagelore {
namespace {

using testing::StandardEncodingNames;

std::string Encrypt(std::string_view Plain) {
  std::string out;
  uint16_t r = 55665;
  for (char ch : std::string("\x11\x22\x33\x44") + std::string(Plain)) {
    uint8_t c = static_cast<uint8_t>(uint8_t(ch) ^ (r >> 8));
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    out += char(c);
  }
  return out;
}

std::string Hex(std::string_view Bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    out += digits[uint8_t(Bytes[i]) >> 4];
    out += digits[uint8_t(Bytes[i]) & 15];
    if (i % 32 == 31) out += '\n';
  }
  return out;
}

constexpr const char* kCustomEncoding =
    "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for dup 65 /B put readonly def";

std::string Cleartext(std::string_view Encoding) {
  return "%!PS-AdobeFont-1.0: Test 001.000\n"
         "FontDirectory/Test known{/Test findfont dup/UniqueID known{dup\n"
         "/UniqueID get 5000000 eq exch/FontType get 1 eq and}{pop false}ifelse\n"
         "{save true}{false}ifelse}{false}ifelse\n"
         "11 dict begin\n"
         "/FontInfo 7 dict dup begin\n/version (001.000) readonly def\n/Notice (A \\(c\\) notice) readonly def\n"
         "/isFixedPitch false def\nend readonly def\n"
         "/FontName /Test def\n/PaintType 0 def\n/FontType 1 def\n"
         "/FontMatrix [1e-3 0 0 0.001 0 0] readonly def\n/UniqueID <0102> def\n" +
         std::string(Encoding) + "\n/FontBBox {-10 -250 1000 900} readonly def\ncurrentdict end\ncurrentfile eexec\n";
}

constexpr const char* kPrivate =
    "dup /Private 8 dict dup begin /RD{string currentfile exch readstring pop}executeonly def\n"
    "/Subrs 1 array dup 0 5 RD ((((( NP\nND\n"
    "2 index /CharStrings 1 dict dup begin /a 3 RD ))) ND end end\nmark currentfile closefile\n";

TEST(Type1Encoding, FromTheCleartext) {
  const TGlyphNames& standard = StandardEncodingNames();
  TGlyphNames custom = Type1BuiltinEncoding(Cleartext(kCustomEncoding), standard);
  EXPECT_EQ(custom[65], "B");
  EXPECT_EQ(custom[32], "space");
  EXPECT_EQ(custom[66], "B");
  EXPECT_EQ(custom[0], ".notdef");
  EXPECT_EQ(Type1BuiltinEncoding(Cleartext("/Encoding StandardEncoding def"), standard), standard);
  // Names at codes outside 0..255 are ignored; a number only sets the code.
  TGlyphNames far = Type1BuiltinEncoding(
      Cleartext("/Encoding 256 array dup 300 /X put dup -1 /Y put dup 66 /Z put 67 readonly def"), standard);
  EXPECT_EQ(far[66], "Z");
  EXPECT_EQ(far[67], "C");
  // Text that does not start a dictionary keeps StandardEncoding.
  EXPECT_EQ(Type1BuiltinEncoding(kCustomEncoding, standard), standard);
  EXPECT_EQ(Type1BuiltinEncoding("", standard), standard);
}

TEST(Type1Encoding, CleartextAsObjectSyntax) {
  EXPECT_EQ(Type1CleartextToObjectSyntax(std::string("11 dict begin ") + kCustomEncoding + " currentdict end"),
            "<< /Encoding [ 65 /B ] >>");
  EXPECT_EQ(Type1CleartextToObjectSyntax("FontDirectory /F known {x} if 3 dict begin /A {1 +2} bind def end"),
            "<< /A [ 1 2 ] /ps:bind >>");
  EXPECT_EQ(Type1CleartextToObjectSyntax("/M [1e-3 16#FF] /S <4142> /N (a(b)c) /E StandardEncoding"),
            "/M [ 0.001 255 ] /S <4142> /N (a(b)c) /E /ps:StandardEncoding");
}

TEST(Type1Decrypt, EexecForms) {
  std::string plain = "dup /Private 8 dict";
  EXPECT_EQ(DecryptEexec(Encrypt(plain)), plain);
  // Hexadecimal ciphertext, with line breaks.
  EXPECT_EQ(DecryptEexec(Hex(Encrypt(plain))), plain);
  // "eexec" and the byte after it are skipped.
  EXPECT_EQ(DecryptEexec("currentfile eexec\r" + Encrypt(plain)), plain);
  for (const char* tiny : {"", "a", "abcd", "eexec", "eexec "}) EXPECT_EQ(DecryptEexec(tiny), "") << tiny;
  // Binary data in charstrings is skipped, so "(" there does not hide the name.
  EXPECT_TRUE(HasCharStringsName(kPrivate));
  EXPECT_FALSE(HasCharStringsName("/Private 8 dict (/CharStrings) CharStrings"));
}

// A FontFile stream with the given parts and lengths.
class Type1Stream : public ::testing::Test {
 protected:
  TPDFStream* Make(const std::string& Data, int64_t L1, int64_t L2, int64_t L3) {
    TPDFStream* s = Table.CreateStream(Data, false);
    s->Dictionary->SetValue("Length1", Table.CreateNumeric(double(L1)));
    s->Dictionary->SetValue("Length2", Table.CreateNumeric(double(L2)));
    s->Dictionary->SetValue("Length3", Table.CreateNumeric(double(L3)));
    return s;
  }
  TPDFStructure Table;
};

TEST_F(Type1Stream, AcceptedWithCharStrings) {
  std::string clear = Cleartext(kCustomEncoding), enc = Encrypt(kPrivate), trailer(512, '0');
  auto p = ReadType1FromStream(*Make(clear + enc + trailer, int64_t(clear.size()), int64_t(enc.size()), 512),
                               StandardEncodingNames());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind(), TFontProgramKind::Type1);
  EXPECT_EQ(p->BuiltinEncoding()[65], "B");
  EXPECT_EQ(p->Cleartext, clear);
  EXPECT_EQ(p->Trailer, trailer);
  EXPECT_TRUE(p->HasCharStrings);
  // The program's FontMatrix plays no part in the glyph scale.
  EXPECT_DOUBLE_EQ(p->GlyphScale(), 1.0);
  // Lengths past the data are cut to it.
  EXPECT_NE(ReadType1FromStream(*Make(clear + enc, int64_t(clear.size()), 1 << 30, 1 << 30), StandardEncodingNames()),
            nullptr);
}

TEST_F(Type1Stream, LengthsThroughReferences) {
  std::string clear = Cleartext(kCustomEncoding), enc = Encrypt(kPrivate);
  TPDFStream* s = Make(clear + enc, 0, 0, 0);
  struct TLengths {
    TPDFStructure* table;
    int64_t values[2];
  } lengths{&Table, {int64_t(clear.size()), int64_t(enc.size())}};
  Table.ResolveContext = &lengths;
  Table.OnResolveRef = [](void* ctx, TPDFIndRef*, int32_t obj, int32_t) -> TPDFObject* {
    auto* l = static_cast<TLengths*>(ctx);
    return obj >= 1 && obj <= 2 ? l->table->CreateNumeric(double(l->values[obj - 1])) : nullptr;
  };
  s->Dictionary->SetValue("Length1", Table.CreateIndRef(1, 0));
  s->Dictionary->SetValue("Length2", Table.CreateIndRef(2, 0));
  EXPECT_NE(ReadType1FromStream(*s, StandardEncodingNames()), nullptr);
}

// Lengths that do not split the program where its cleartext ends: the
// program is split at "eexec" (writers get the lengths wrong); a segmented
// program is read by its segments.
TEST_F(Type1Stream, SplitWhereTheProgramSays) {
  std::string clear = Cleartext(kCustomEncoding), enc = Encrypt(kPrivate);
  const int64_t n = int64_t(clear.size()), m = int64_t(enc.size());
  for (auto [l1, l2] : {std::pair<int64_t, int64_t>{n, 0}, {0, m}, {0, 0}, {5, m}, {n + m, 0}}) {
    auto p = ReadType1FromStream(*Make(clear + enc, l1, l2, 0), StandardEncodingNames());
    ASSERT_NE(p, nullptr) << l1 << " " << l2;
    EXPECT_EQ(p->BuiltinEncoding()[65], "B");
  }
  std::string segmented = std::string{char(0x80), 1} + std::string{char(clear.size()), char(clear.size() >> 8), 0, 0} +
                          clear + std::string{char(0x80), 2} +
                          std::string{char(enc.size()), char(enc.size() >> 8), 0, 0} + enc;
  auto p = ReadType1FromStream(*Make(segmented, 0, 0, 0), StandardEncodingNames());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->BuiltinEncoding()[65], "B");
}

TEST_F(Type1Stream, NotAccepted) {
  std::string clear = Cleartext(kCustomEncoding), enc = Encrypt(kPrivate);
  // No "eexec" to split at and no lengths: no /CharStrings.
  std::string bare = clear.substr(0, clear.find("eexec"));
  EXPECT_EQ(ReadType1FromStream(*Make(bare + enc, 0, 0, 0), StandardEncodingNames()), nullptr);
  std::string other = Encrypt("dup /Private 8 dict dup begin end");
  EXPECT_EQ(ReadType1FromStream(*Make(clear + other, int64_t(clear.size()), int64_t(other.size()), 0),
                                StandardEncodingNames()),
            nullptr);
  EXPECT_EQ(ReadType1FromStream(*Make("", 10, 10, 10), StandardEncodingNames()), nullptr);
}

std::string Segment(int Type, std::string_view Data) {
  std::string out = {char(0x80), char(Type)};
  for (int k = 0; k < 4; ++k) out += char((Data.size() >> (8 * k)) & 0xFF);
  return out + std::string(Data);
}

TEST(Type1Segments, PartsFromSegments) {
  std::string clear = Cleartext(kCustomEncoding), enc = Encrypt(kPrivate);
  auto p = ReadType1FromSegments(Segment(1, clear) + Segment(2, enc) + Segment(1, "0000") + "\x80\x03",
                                 StandardEncodingNames());
  EXPECT_EQ(p->Cleartext, clear);
  EXPECT_EQ(p->EncryptedPart, enc);
  EXPECT_EQ(p->Trailer, "0000");
  EXPECT_TRUE(p->HasCharStrings);
  EXPECT_EQ(p->BuiltinEncoding()[65], "B");
  // Kept without /CharStrings; without segment markers all parts stay empty.
  auto bare = ReadType1FromSegments(clear + enc, StandardEncodingNames());
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->Cleartext.empty());
  EXPECT_EQ(bare->BuiltinEncoding(), StandardEncodingNames());
  // Reading stops at a segment that runs past the data or has an unknown type.
  std::string cut = Segment(1, clear) + Segment(2, enc);
  EXPECT_TRUE(ReadType1FromSegments(cut.substr(0, cut.size() - 1), StandardEncodingNames())->EncryptedPart.empty());
  EXPECT_TRUE(
      ReadType1FromSegments(Segment(1, clear) + Segment(7, enc), StandardEncodingNames())->EncryptedPart.empty());
  for (size_t n = 0; n < 12; ++n) ReadType1FromSegments(cut.substr(0, n), StandardEncodingNames());
}

}  // namespace
}  // namespace pagelore
