// Font records read from built font dictionaries, and the text and widths of their codes.
#include "fonts/font_collection.h"

#include <gtest/gtest.h>

#include "structure/document.h"
#include "support/font_programs.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

using namespace std::string_literals;

// A document holding the given objects (numbered from 10 on), loaded, with a collection over it.
class FontTest : public ::testing::Test {
 protected:
  void Load(const std::vector<std::string>& Objects) {
    test::TPdfBuilder b = test::SimpleDocument({"BT ET"});
    for (size_t i = 0; i < Objects.size(); ++i) b.Set(10 + static_cast<int>(i), Objects[i]);
    ASSERT_EQ(Doc.LoadFromBytes(b.Build(), u""), TLoadResult::Loaded);
    Fonts.LoadFontPrograms = true;
  }
  // Selects object 10 + Index; the current record, or nil when the selection fails.
  TPDFFontCollectionData* Select(int Index) {
    TPDFIndRef* ref = Doc.Objects().CreateIndRef(10 + Index, 0);
    return Fonts.SelectFontByRef(ref) ? Fonts.CurrentFont : nullptr;
  }
  std::u16string Text(const std::string& Bytes) {
    std::u16string out;
    if (Fonts.CurrentFont && Fonts.CurrentFont->IsCIDFont) {
      std::vector<uint32_t> codes;
      Fonts.SplitCodes(Bytes, codes);
      for (uint32_t c : codes) Fonts.AppendCodeUnicode(c, out);
    } else {
      for (unsigned char c : Bytes) Fonts.AppendCodeUnicode(c, out);
    }
    return out;
  }
  static std::string Stream(const std::string& Entries, const std::string& Data) {
    return "<< /Length " + std::to_string(Data.size()) + " " + Entries + " >>\nstream\n" + Data + "\nendstream";
  }
  TPDFDocument Doc;
  TPDFFontCollection Fonts;
};

const std::string kToUnicodeHead =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapType 2 def "
    "1 begincodespacerange <00> <FF> endcodespacerange\n";

TEST_F(FontTest, SimpleEncodingsAndGlyphNames) {
  Load({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FontDescriptor 12 0 R "
        "/Encoding << /Differences [65 /g12 /uni0041 /a20 /B 90 /Euro] >> >>",
        "<< /Type /FontDescriptor /FontName /Foo /Flags 32 >>"});
  ASSERT_NE(Select(0), nullptr);
  EXPECT_EQ(Text("A\x80\x81"s), u"A\u20AC\u2022");  // "Euro" and the open code's "bullet"
  EXPECT_EQ(Fonts.CodeToUnicode(300), u"");
  ASSERT_NE(Select(1), nullptr);
  // Names the glyph list lacks decode to the byte itself; uni forms are read.
  EXPECT_EQ(Text("ABCDZ"), u"AACB\u20AC");
}

TEST_F(FontTest, ToUnicodeRangesSimpleAndComposite) {
  std::string overlap = kToUnicodeHead +
                        "1 beginbfrange <20> <7F> <0041> endbfrange 1 beginbfrange <41> <41> <0058> endbfrange "
                        "1 beginbfrange <01> <03> <00660069> endbfrange endcmap end end";
  std::string cidOverlap =
      "/CIDInit /ProcSet findresource begin begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange "
      "1 beginbfrange <0020> <007F> <0041> endbfrange 1 beginbfrange <0041> <0041> <0058> endbfrange endcmap";
  Load({"<< /Type /Font /Subtype /TrueType /BaseFont /S /ToUnicode 11 0 R >>", Stream("", overlap),
        "<< /Type /Font /Subtype /Type0 /BaseFont /C /Encoding /Identity-H /DescendantFonts [13 0 R] /ToUnicode 14 0 R "
        ">>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /C /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
        "/Supplement 0 >> >>",
        Stream("", cidOverlap)});
  ASSERT_NE(Select(0), nullptr);
  EXPECT_EQ(Text("\x02"), u"gj");  // the offset is added to both units
  EXPECT_EQ(Text("A"), u"X");      // simple fonts: the last range wins
  ASSERT_NE(Select(2), nullptr);
  EXPECT_TRUE(Fonts.CurrentFont->IsCIDFont);
  EXPECT_EQ(Text("\x00\x41"s), u"X");  // composite fonts too: the last range wins
  EXPECT_EQ(Text("\x01\x00"s), u"");   // ranges but none covers the code: nothing
}

// A simple font's table of code texts (which modes 3 to 8 read) says for
// every code what the record's Unicode says: several units, none, U+FFFF,
// U+0000 and codes nothing names (the code itself), names from glyph names.
TEST_F(FontTest, CodeTextsAreTheTextOfEveryCode) {
  std::string map = kToUnicodeHead +
                    "5 beginbfchar <01> <006600660069> <02> <> <03> <FFFF> <04> <0000> <05> <D835DC00> endbfchar "
                    "1 beginbfrange <41> <43> <0061> endbfrange endcmap end end";
  Load(
      {"<< /Type /Font /Subtype /TrueType /BaseFont /S /ToUnicode 11 0 R "
       "/Encoding << /Differences [200 /f_i /uni00410042 /zzz] >> >>",
       Stream("", map)});
  TPDFFontCollectionData* f = Select(0);
  ASSERT_NE(f, nullptr);
  for (uint32_t c = 0; c < 256; ++c) {
    std::u16string expected =
        f->Unicode[c] == std::u16string(1, u'\0') ? std::u16string(1, char16_t(c)) : f->Unicode[c];
    EXPECT_EQ(f->CodeText(c), expected) << c;
    EXPECT_EQ(Text(std::string(1, static_cast<char>(c))), expected) << c;
  }
  EXPECT_EQ(f->CodeText(1), u"ffi");
  EXPECT_EQ(f->CodeText(2), u"");
  EXPECT_EQ(f->CodeText(3), u"\uFFFF");
  EXPECT_EQ(f->CodeText(4), u"\u0004");
  EXPECT_EQ(f->CodeText(5), u"\U0001D400");
  EXPECT_EQ(f->CodeText(0x42), u"b");
  EXPECT_EQ(f->CodeText(201), u"AB");
  EXPECT_EQ(f->CodeText(202), u"\u00CA");
}

TEST_F(FontTest, ToUnicodeMapsInCidForms) {
  // Character numbers in decimal under cid keywords, after a bf section.
  std::string map = kToUnicodeHead +
                    "1 beginbfchar <41> <0058> endbfchar 1 begincidrange <61> <62> 945 endcidrange "
                    "1 begincidchar <63> 20013 endcidchar endcmap";
  Load({"<< /Type /Font /Subtype /TrueType /BaseFont /S /ToUnicode 11 0 R >>", Stream("", map)});
  ASSERT_NE(Select(0), nullptr);
  EXPECT_EQ(Text("Aabc"), u"X\u03B1\u03B2\u4E2D");
}

TEST_F(FontTest, CompositeFontsWithoutToUnicode) {
  Load({"<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [11 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
        ">> "
        "/DW 500 /W [1 [500 600] 10 20 300] /DW2 [880 -1000] >>",
        "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [13 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 >>",
        "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [] >>"});
  TPDFFontCollectionData* f = Select(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->CIDSystemInfo, "Adobe-Identity-0");
  // An ordering of no known collection: the codes themselves; the odd last byte is dropped.
  EXPECT_EQ(Text("\x00\x41\x30\x42\x30"s), u"A\u3042");
  ASSERT_NE(f->CIDWidths, nullptr);
  EXPECT_EQ(f->CIDWidths->WidthOf(1), 500);
  EXPECT_EQ(f->CIDWidths->WidthOf(2), 600);
  EXPECT_EQ(f->CIDWidths->WidthOf(10), 300);
  EXPECT_EQ(f->CIDWidths->WidthOf(20), 300);
  EXPECT_EQ(f->CIDWidths->WidthOf(21), 500);  // the default
  ASSERT_NE(Select(2), nullptr);
  EXPECT_EQ(Text("\x00\x41"s), u"");  // no system info and no ToUnicode: no text
  // A broken descendant list: a record of its own that shows nothing, the others untouched.
  TPDFFontCollectionData* broken = Select(4);
  ASSERT_NE(broken, nullptr);
  EXPECT_NE(broken, f);
  EXPECT_EQ(Text("\x00\x41"s), u"");
  EXPECT_EQ(Fonts.Records.size(), 3u);
}

// Composite fonts decode through their CIDs: the encoding CMap gives the CID
// and the collection's table its character; Unicode CMaps are read in their
// own form. A ToUnicode map comes first, and the codes it leaves out fall back.
TEST_F(FontTest, CompositeTextThroughCIDs) {
  struct TCase {
    const char* Encoding;
    const char* Ordering;
    std::string Bytes;
    std::u16string Text;
  };
  const std::vector<TCase> cases = {
      {"Identity-H", "Japan1", "\x00\x22\x03\x4B\x00\x01"s, u"A\u3042 "},  // CIDs 34, 843, 1
      {"90ms-RKSJ-H", "Japan1", "\x82\xA0\x41\xB1"s, u"\u3042A\uFF71"},    // two-byte, one-byte, half-width kana
      {"90ms-RKSJ-V", "Japan1", "\x81\x42"s, u"\u3002"},  // a vertical form's CID reads as its character
      {"GBK-EUC-H", "GB1", "\xB0\xA1\x41"s, u"\u554AA"},
      {"ETenms-B5-H", "CNS1", "\xA4\x40"s, u"\u4E00"},
      {"KSCms-UHC-H", "Korea1", "\xB0\xA1"s, u"\uAC00"},
      {"90ms-RKSJ-H", "Identity", "\x82\xA0"s, u"\u3042"},  // the CMap's name gives the collection
      {"UniJIS-UCS2-H", "Japan1", "\x30\x42\x00\x41"s, u"\u3042A"},
      {"UniJIS-UTF16-H", "Japan1", "\xD8\x40\xDC\x0B\x30\x42"s, u"\U0002000B\u3042"},
      {"UniJIS-UTF8-H", "Japan1", "\xE3\x81\x82\x41\xC3\xA9"s, u"\u3042A\u00E9"},
      {"UniJIS-UTF32-H", "Japan1", "\x00\x00\x30\x42\x00\x02\x00\x0B"s, u"\u3042\U0002000B"},
  };
  std::vector<std::string> objects;
  for (size_t i = 0; i < cases.size(); ++i) {
    objects.push_back("<< /Type /Font /Subtype /Type0 /Encoding /" + std::string(cases[i].Encoding) +
                      " /DescendantFonts [" + std::to_string(11 + 2 * i) + " 0 R] >>");
    objects.push_back("<< /Type /Font /Subtype /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) /Ordering (" +
                      std::string(cases[i].Ordering) + ") /Supplement 2 >> /W [843 [777]] >>");
  }
  Load(objects);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Encoding);
    ASSERT_NE(Select(static_cast<int>(2 * i)), nullptr);
    EXPECT_EQ(Text(cases[i].Bytes), cases[i].Text);
  }
  // A UTF-8 code is one code, so its CID (and with it its width) is found.
  ASSERT_NE(Select(18), nullptr);
  std::vector<uint32_t> codes;
  Fonts.SplitCodes("\xE3\x81\x82"s, codes);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(Fonts.CMapLookup(Fonts.CurrentFont->EncodingCMapIndex, codes[0]), 843);
}

TEST_F(FontTest, CompositeToUnicodeFallsBackToCIDs) {
  const std::string map =
      "/CIDInit /ProcSet findresource begin begincmap /CMapType 2 def 1 begincodespacerange <0000> <FFFF> "
      "endcodespacerange 2 beginbfchar <0022> <0058> <0001> <> endbfchar endcmap";
  Load({"<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [11 0 R] /ToUnicode 14 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 4 >> "
        ">>",
        "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [13 0 R] /ToUnicode 14 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
        ">> >>",
        Stream("", map)});
  ASSERT_NE(Select(0), nullptr);
  // The map's own text (also an empty one) first; a code it leaves out reads through the Japan1 table.
  EXPECT_EQ(Text("\x00\x22\x00\x01\x03\x4B"s), u"X\u3042");
  ASSERT_NE(Select(2), nullptr);
  EXPECT_EQ(Text("\x00\x22\x03\x4B"s), u"X");  // Identity orderings have nothing to fall back on
}

TEST_F(FontTest, WidthsAndMetrics) {
  Load({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /X /FirstChar 0 /LastChar 300 /Widths [1 2 3] "
        "/FontDescriptor 12 0 R >>",
        "<< /Type /FontDescriptor /Ascent 0.75 /Descent -2 /MissingWidth 13 0 R /FontBBox [1 2 3 4] >>", "321",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /FontDescriptor 16 0 R >>",
        "<< /Type /FontDescriptor >>", "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"});
  TPDFFontCollectionData* h = Select(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Widths['A'], 667);
  EXPECT_EQ(h->Widths[0], 750);  // a glyph name the standard table lacks
  EXPECT_EQ(h->FontName, "Arial");
  TPDFFontCollectionData* x = Select(1);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->Ascent, 750);
  EXPECT_EQ(x->Descent, -2);
  EXPECT_EQ(x->Widths[2], 3);
  EXPECT_EQ(x->Widths[255], 321);  // the missing width through a reference
  EXPECT_EQ(x->LastChar, 255);
  EXPECT_EQ(x->FontBBox[0], 1);
  EXPECT_EQ(x->FontBBox[1], 4);  // left, top, right, bottom
  EXPECT_EQ(Select(4)->FontName, "Arial,Bold");
  EXPECT_EQ(Select(5)->FontName, "Helvetica-Bold");
  TPDFFontCollectionData* sym = Select(7);
  ASSERT_NE(sym, nullptr);
  EXPECT_EQ(sym->Widths['a'], 750);  // the Symbol widths are looked up by its "U+" names, which they lack
}

// The standard Symbol and ZapfDingbats fonts decode through their own
// encodings, with /Differences over them and a ToUnicode map before them.
TEST_F(FontTest, StandardSymbolicFonts) {
  const std::string map = kToUnicodeHead + "1 beginbfchar <61> <0058> endbfchar endcmap";
  struct TCase {
    std::string Font;
    std::string Bytes;
    std::u16string Text;
  };
  const std::vector<TCase> cases = {
      {"/BaseFont /Symbol", "abgde DW\xAE\xA5", u"\u03B1\u03B2\u03B3\u03B4\u03B5 \u0394\u03A9\u2192\u221E"},
      // Names from /Differences go through the glyph list; a name neither knows is the byte itself.
      {"/BaseFont /Symbol /Encoding << /Differences [97 /beta /a20] >>", "abc", u"\u03B2b\u03C7"},
      {"/BaseFont /Symbol /ToUnicode 20 0 R", "ab", u"X\u03B2"},
      {"/BaseFont /ZapfDingbats", "\x21\x34 \x80\x8D\xFE\x7F"s, u"\u2701\u2714 \u2768\u2775\u27BE\u007F"},
      {"/BaseFont /ZapfDingbats /Encoding << /Differences [65 /a20 /alpha] >>", "ABC", u"\u2714\u03B1\u2723"},
      // A base encoding does not replace the built-in one, as for Symbol.
      {"/BaseFont /ZapfDingbats /Encoding /WinAnsiEncoding", "\x21", u"\u2701"},
  };
  std::vector<std::string> objects;
  for (const TCase& c : cases) objects.push_back("<< /Type /Font /Subtype /Type1 " + c.Font + " >>");
  objects.resize(10);
  objects.push_back(Stream("", map));
  Load(objects);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Font);
    ASSERT_NE(Select(static_cast<int>(i)), nullptr);
    EXPECT_EQ(Text(cases[i].Bytes), cases[i].Text);
  }
}

TEST_F(FontTest, RecordsAreReadOnce) {
  Load({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"});
  TPDFFontCollectionData* a = Select(0);
  TPDFFontCollectionData* b = Select(1);
  EXPECT_EQ(Select(0), a);
  EXPECT_NE(a, b);
  EXPECT_EQ(Fonts.Records.size(), 2u);
  EXPECT_FALSE(Fonts.SelectFontByRef(nullptr));
  EXPECT_EQ(Fonts.CurrentFont, a);  // a failed selection changes nothing
  // A reference to nothing gives the default record: StandardEncoding names, zero widths.
  TPDFFontCollectionData* missing = Select(50);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(Text("A'"), u"A\u2019");
  EXPECT_EQ(missing->Widths['A'], 0);
}

// The bounds a request puts on the collection: fonts loaded, and bytes their
// streams may decode to (a stream past the budget reads as empty).
TEST_F(FontTest, LoadAndDecodeBudgets) {
  const std::string toUnicode = kToUnicodeHead + "1 beginbfchar <41> <0058> endbfchar endcmap";
  Load({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 13 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 13 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 13 0 R >>", Stream("", toUnicode)});
  Fonts.DecodeBudget = toUnicode.size() + 10;
  ASSERT_NE(Select(0), nullptr);
  EXPECT_EQ(Text("A"), u"X");
  EXPECT_EQ(Fonts.DecodedBytes, toUnicode.size());
  ASSERT_NE(Select(1), nullptr);
  EXPECT_EQ(Text("A"), u"A");  // ten bytes of the stream are not a CMap
  EXPECT_EQ(Fonts.DecodedBytes, toUnicode.size() + 10);
  Fonts.LoadLimit = Fonts.Records.size();
  TPDFFontCollectionData* before = Fonts.CurrentFont;
  EXPECT_EQ(Select(2), nullptr);  // not loaded: the current font stays
  EXPECT_EQ(Fonts.CurrentFont, before);
  EXPECT_NE(Select(0), nullptr);  // loaded ones are still selected
}

TEST_F(FontTest, LongFontNamesAreCut) {
  Load({"<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(1000, 'N') + " >>"});
  ASSERT_NE(Select(0), nullptr);
  EXPECT_EQ(Fonts.CurrentFont->FontName, std::string(kMaxFontNameBytes, 'N'));
}

TEST_F(FontTest, SymbolicTrueTypeIsCodeNamed) {
  // A symbolic TrueType program (any sfnt without a CFF table) names its codes by number.
  std::string sfnt = "\x00\x01\x00\x00\x00\x00"s + std::string(20, '\0');
  Load(
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Sym /FontDescriptor 11 0 R "
       "/Encoding << /Differences [65 /alpha] >> >>",
       "<< /Type /FontDescriptor /Flags 4 /FontFile2 12 0 R >>", Stream("", sfnt)});
  TPDFFontCollectionData* f = Select(0);
  ASSERT_NE(f, nullptr);
  // Without ToUnicode the set-aside Differences name the codes again for text.
  EXPECT_EQ(Text("AB"), u"\u03B1B");
  EXPECT_TRUE(f->HasFontFile);
  ASSERT_NE(f->FontProgram, nullptr);
  EXPECT_EQ(f->FontProgram->Kind(), TFontProgramKind::TrueType);
}

// Simple fonts without ToUnicode decode through what their embedded program
// says: its built-in encoding, its glyph names by the glyph list's rules, and
// for codes still unknown the glyph its cmap selects (named by its 'post'
// table or read back from its Unicode subtables).
TEST_F(FontTest, SimpleFontsReadTheirPrograms) {
  int length1 = 0, length2 = 0;
  const std::string type1 =
      test::Type1Program({{0x0B, "ff"}, {0xAE, "f_f_i"}, {0x31, "one.oldstyle"}, {0x71, "theta"}}, length1, length2);
  // A TeX font's Type1C form: "ff" at 11 and again at 174 through a supplement.
  const std::string cff = test::CFFProgram({{"ff", "g7"}, {0x0B, 0x61}, {{0xAE, "ff"}}, {}});
  test::TSfntFont symbolic;
  symbolic.Cmaps = {{3, 0, {{0xF041, 1}, {0xF0B7, 2}, {0xF0FE, 3}}}};
  symbolic.PostNames = {".notdef", "A", "bullet", "space"};
  test::TSfntFont plain;  // non-symbolic: a code the encoding leaves open reaches its glyph through (1,0)
  plain.Cmaps = {{1, 0, {{0x05, 1}}}, {3, 1, {{0x41, 2}}}};
  plain.PostNames = {".notdef", "eacute", "A"};
  test::TSfntFont opentype;  // OpenType CFF whose glyph names say nothing: the cmap read backwards
  opentype.Cmaps = {{3, 1, {{0x263A, 1}}}};
  opentype.CFF = test::CFFProgram({{"g1"}, {0x41}, {}, {}});
  const std::string sym = test::SfntProgram(symbolic), tt = test::SfntProgram(plain), otf = test::SfntProgram(opentype);
  Load({"<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FontDescriptor 11 0 R >>",
        "<< /Type /FontDescriptor /Flags 4 /FontFile 12 0 R >>",
        Stream("/Length1 " + std::to_string(length1) + " /Length2 " + std::to_string(length2) + " /Length3 0", type1),
        "<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FontDescriptor 14 0 R >>",
        "<< /Type /FontDescriptor /Flags 4 /FontFile3 15 0 R >>", Stream("/Subtype /Type1C", cff),
        "<< /Type /Font /Subtype /TrueType /BaseFont /Sym /FontDescriptor 17 0 R >>",
        "<< /Type /FontDescriptor /Flags 4 /FontFile2 18 0 R >>", Stream("", sym),
        "<< /Type /Font /Subtype /TrueType /BaseFont /Plain /FontDescriptor 20 0 R >>",
        "<< /Type /FontDescriptor /Flags 32 /FontFile2 21 0 R >>", Stream("", tt),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Otf /FontDescriptor 23 0 R >>",
        "<< /Type /FontDescriptor /Flags 4 /FontFile3 24 0 R >>", Stream("/Subtype /OpenType", otf)});
  struct {
    int font;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {0, "\x0B\xAE\x31q",
       u"\uFB00ff"
       u"i1\u03B8"},
      {0, "A", u"A"},  // a code the program's array leaves alone keeps its StandardEncoding name
      {3, "\x0B\xAE\x61", u"\uFB00\uFB00a"},
      {6, "AB\xB7\xFE", u"AB\u2022 "},  // 0x42 selects no glyph: the byte itself
      {9,
       "\x05"
       "A",
       u"\u00E9A"},
      {12, "A", u"\u263A"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(Select(c.font), nullptr) << c.font;
    EXPECT_EQ(Text(c.bytes), c.text) << c.font << " " << c.bytes;
  }
}

// A Type1C program is read from its first bytes when they hold its charset
// and encoding, and whole when they do not: the text is the same either way.
TEST_F(FontTest, Type1CProgramsReadAsFarAsTheirNamesGo) {
  std::vector<std::string> objects;
  std::vector<std::string> many = {"alpha", "beta"};
  for (int i = 0; i < 300; ++i) many.push_back(std::to_string(1000 + i));
  // How much of the program is decoded (0: all of it).
  struct {
    std::vector<std::string> names;
    size_t glyphBytes;
    bool glyphsLast;
    size_t decoded;
  } programs[] = {
      {{"alpha", "beta"}, 1, false, 0},      // all of it in the first read
      {{"alpha", "beta"}, 900, true, 1024},  // names first, glyphs past the first read
      {{"alpha", "beta"}, 900, false, 0},    // glyphs first: the whole program
      {many, 30, true, 8192},                // names past the first kilobyte
      {many, 30, false, 0},
  };
  std::vector<size_t> sizes;
  for (const auto& p : programs) {
    test::TCFFFont font;
    font.Names = p.names;
    font.Codes = {0x41, 0x42};
    font.GlyphBytes = p.glyphBytes;
    font.GlyphsLast = p.glyphsLast;
    const int at = 10 + static_cast<int>(objects.size());
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Greek /FontDescriptor " + std::to_string(at + 1) +
                      " 0 R >>");
    objects.push_back("<< /Type /FontDescriptor /Flags 4 /FontFile3 " + std::to_string(at + 2) + " 0 R >>");
    const std::string program = test::CFFProgram(font);
    sizes.push_back(program.size());
    objects.push_back(Stream("/Subtype /Type1C", program));
  }
  Load(objects);
  for (size_t i = 0; i < std::size(programs); ++i) {
    const size_t before = Fonts.DecodedBytes;
    ASSERT_NE(Select(3 * static_cast<int>(i)), nullptr) << i;
    EXPECT_EQ(Text("AB"), u"\u03B1\u03B2") << i;
    EXPECT_EQ(Fonts.DecodedBytes - before, programs[i].decoded ? programs[i].decoded : sizes[i]) << i;
  }
}

// Composite fonts whose CIDs are glyph indexes (the Identity ordering) and
// that have no ToUnicode read their program's cmap backwards, through
// /CIDToGIDMap, or a CID-keyed CFF program's charset.
TEST_F(FontTest, IdentityCompositeFontsReadTheirPrograms) {
  test::TSfntFont trueType;
  trueType.Cmaps = {{3, 1, {{0x42, 3}, {0xFF1A, 4}, {0x9ECE, 5}, {0x8363, 9}, {0x2F00, 6}, {0x4E00, 6}}},
                    {3, 10, {{0x20BB7, 7}}}};
  trueType.PostNames = {".notdef", "a", "f_i", "B", "colon", "x", "y", "z", "w", "v"};
  test::TSfntFont otf;
  otf.Cmaps = {{3, 1, {{0x4E2D, 1}, {0x6587, 2}}}};
  otf.CFF = test::CFFProgram({{}, {}, {}, {100, 200}});
  // CIDs 1 to 6 are glyphs 5, 9, 3, 4, 6 and 7; CID 7 is glyph 2 (no cmap: its post name).
  std::string gids;
  for (int g : {0, 5, 9, 3, 4, 6, 7, 2}) gids += std::string{char(g >> 8), char(g & 0xFF)};
  const std::string info = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
  Load({"<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [11 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Song " + info +
            " /FontDescriptor 12 0 R /CIDToGIDMap 14 0 R >>",
        "<< /Type /FontDescriptor /Flags 4 /FontFile2 13 0 R >>", Stream("", test::SfntProgram(trueType)),
        Stream("", gids), "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [16 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ming " + info + " /FontDescriptor 17 0 R >>",
        "<< /Type /FontDescriptor /Flags 4 /FontFile3 18 0 R >>",
        Stream("/Subtype /OpenType", test::SfntProgram(otf))});
  ASSERT_NE(Select(0), nullptr);
  EXPECT_EQ(Text("\x00\x03\x00\x04\x00\x01\x00\x02\x00\x05\x00\x06\x00\x07"s),
            u"B\uFF1A\u9ECE\u8363\u4E00\U00020BB7fi");
  // A CID no glyph of the map stands behind keeps the code as it is.
  EXPECT_EQ(Text("\x00\x41"s), u"A");
  ASSERT_NE(Select(5), nullptr);
  EXPECT_EQ(Text("\x00\x64\x00\xC8"s), u"\u4E2D\u6587");
}

}  // namespace
}  // namespace pagelore
