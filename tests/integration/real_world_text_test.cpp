// Text from files as writers in the wild make them, through the engine in
// every mode: maps and names that are not quite by the book, damaged
// structure, fields without appearances. Each table holds small built
// fixtures of one kind of file.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/unicode.h"
#include "support/font_programs.h"
#include "support/positional_pages.h"

namespace pagelore {
namespace {

using test::Ref;

constexpr int kAllModes[] = {0, 2, 3, 4, 5, 6, 7, 8};

// Every mode's text of Pdf holds Expected.
void ExpectInEveryMode(const std::string& Pdf, const std::u16string& Expected, const std::string& What) {
  for (int mode : kAllModes) {
    const std::u16string text = test::PageText(Pdf, mode);
    EXPECT_NE(text.find(Expected), std::u16string::npos)
        << What << ", mode " << mode << ": " << Utf16ToUtf8(text) << " lacks " << Utf16ToUtf8(Expected);
  }
}

std::string Stream(const std::string& Entries, const std::string& Data) {
  return "<< /Length " + std::to_string(Data.size()) + " " + Entries + " >>\nstream\n" + Data + "\nendstream";
}

// A page showing Shown (a string operand) with /F1, an Identity-H font with
// the given ToUnicode text.
std::string IdentityFontPage(const std::string& ToUnicode, const std::string& Shown) {
  test::TPdfBuilder b;
  int map = b.Add(Stream("", ToUnicode));
  int descendant = b.Add(
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
      "/Supplement 0 >> /DW 500 >>");
  int font = b.Add("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [" +
                   Ref(descendant) + "] /ToUnicode " + Ref(map) + " >>");
  return test::OnePage(b, {"BT /F1 12 Tf 72 700 Td " + Shown + " Tj ET"}, "/Font << /F1 " + Ref(font) + " >>");
}

// The same with a simple TrueType font of codes 0x41 to 0x46.
std::string SimpleFontPage(const std::string& ToUnicode, const std::string& Shown) {
  test::TPdfBuilder b;
  int map = b.Add(Stream("", ToUnicode));
  int font = b.Add(
      "<< /Type /Font /Subtype /TrueType /BaseFont /Y /FirstChar 65 /LastChar 70 /Widths [500 500 500 "
      "500 500 500] /ToUnicode " +
      Ref(map) + " >>");
  return test::OnePage(b, {"BT /F1 12 Tf 72 700 Td " + Shown + " Tj ET"}, "/Font << /F1 " + Ref(font) + " >>");
}

// ToUnicode maps: without a codespace, with destinations beyond U+FFFF.
TEST(RealWorldText, ToUnicodeMaps) {
  const std::string noCodespace =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 2 beginbfchar <0041> <0048> <0042> <0069> "
      "endbfchar endcmap end end";
  const std::string pairs =
      "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0043> <0045> <D835DC65> "
      "endbfrange 1 beginbfchar <0046> <D842DFB7> endbfchar endcmap";
  const std::string simple =
      "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <D842DFB7> endbfchar "
      "1 beginbfrange <42> <43> <D835DC65> endbfrange endcmap";
  const std::string thai =
      "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0010> <0020> <0E3C> "
      "endbfrange 1 beginbfchar <0018> <0E48> endbfchar endcmap";
  const std::string thaiSimple =
      "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <40> <50> <0E3C> endbfrange "
      "1 beginbfchar <43> <0E48> endbfchar endcmap";
  struct {
    std::string what, pdf;
    std::u16string text;
  } cases[] = {
      {"a map without a codespace", IdentityFontPage(noCodespace, "<00410042>"), u"Hi"},
      {"a range of pairs steps the low unit", IdentityFontPage(pairs, "<004300440045>"),
       u"\U0001D465\U0001D466\U0001D467"},
      {"a character beyond U+FFFF", IdentityFontPage(pairs, "<00460046>"), u"\U00020BB7\U00020BB7"},
      {"a simple font's codes beyond U+FFFF", SimpleFontPage(simple, "(ABC)"), u"\U00020BB7\U0001D465\U0001D466"},
      // Thai marks that a later entry corrects: the later one wins, in composite fonts too.
      {"a composite font's later entry", IdentityFontPage(thai, "<001000140018>"), u"\u0E3C\u0E40\u0E48"},
      {"a simple font's later entry", SimpleFontPage(thaiSimple, "(ABC)"), u"\u0E3D\u0E3E\u0E48"},
  };
  for (const auto& c : cases) ExpectInEveryMode(c.pdf, c.text, c.what);
}

// Resource names with "#xx" escapes select their entries: the content writes
// the escaped form, the dictionary key is decoded.
TEST(RealWorldText, EscapedResourceNames) {
  test::TPdfBuilder b;
  int font = test::AddHelvetica(b);
  int ocg = b.Add("<< /Type /OCG /Name (off) >>");
  const std::string resources = "/Font << /ab#20cd " + Ref(font) + " >> /ExtGState << /G#31 << /Font [" + Ref(font) +
                                " 12] >> >> /Properties << /o#63 " + Ref(ocg) +
                                " >> /ColorSpace << /C#53 /DeviceCMYK >>";
  std::string pdf = test::OnePage(b,
                                  {"BT /ab#20cd 12 Tf 72 700 Td (Selected) Tj ET "
                                   "BT /G#31 gs 72 650 Td /C#53 cs 0 1 1 0 sc (Stated) Tj ET "
                                   "BT /ab#20cd 12 Tf 72 600 Td /OC /o#63 BDC (Hidden) Tj EMC ET"},
                                  resources);
  // The optional content group is off by default (OnePage numbers the page tree after the catalog).
  b.Set(b.Root, "<< /Type /Catalog /Pages " + Ref(b.Root + 1) + " /OCProperties << /OCGs [" + Ref(ocg) +
                    "] /D << /OFF [" + Ref(ocg) + "] >> >> >>");
  pdf = b.Build();
  ExpectInEveryMode(pdf, u"Selected", "a font name with an escape");
  for (int mode : {3, 4, 5, 6, 7, 8}) {
    const std::u16string text = test::PageText(pdf, mode);
    EXPECT_NE(text.find(u"Stated"), std::u16string::npos) << "a graphics state name, mode " << mode;
    EXPECT_EQ(text.find(u"Hidden"), std::u16string::npos) << "a property list name, mode " << mode;
  }
  EXPECT_EQ(test::PageText(pdf, 0).find(u"Hidden"), std::u16string::npos);
  // The colour space: CMYK 0 1 1 0, the red that DeviceCMYK gives.
  EXPECT_NE(test::PageText(pdf, 3).find(u"#ED1C00,12,72,64"), std::u16string::npos)
      << Utf16ToUtf8(test::PageText(pdf, 3));
}

// Character spacing of more than a space parts letters only where the
// writer parts no words itself: a string with its own spaces keeps its words.
TEST(RealWorldText, LetterSpacedStringsKeepTheirWords) {
  struct {
    std::string content;
    std::vector<std::u16string> words;  // mode 4
    std::u16string plain;               // mode 8
  } cases[] = {
      {"BT /F1 10 Tf 3 Tc 72 700 Td (AB CD) Tj ET", {u"AB", u"CD"}, u"AB CD\r\n"},
      {"BT /F1 10 Tf 3 Tc 72 700 Td [(AB) ( CD)] TJ ET", {u"AB", u"CD"}, u"AB CD\r\n"},
      // Without a space of its own every letter stands apart, as before.
      {"BT /F1 10 Tf 3 Tc 72 700 Td (WORD) Tj ET", {u"W", u"O", u"R", u"D"}, u"W O R D\r\n"},
  };
  for (const auto& c : cases) {
    const std::string pdf = test::HelveticaPage(c.content);
    const std::u16string records = test::PageText(pdf, 4);
    std::vector<std::u16string> words;
    for (size_t at = records.find(u",\""); at != std::u16string::npos; at = records.find(u",\"", at + 1)) {
      const size_t end = records.find(u"\"\r\n", at + 2);
      words.push_back(records.substr(at + 2, end - at - 2));
    }
    EXPECT_EQ(words, c.words) << c.content;
    EXPECT_EQ(test::PageText(pdf, 8), c.plain) << c.content;
  }
}

// An embedded standard font without /Widths advances by its standard
// metrics: a Symbol subset drawing each theta twice for a bold look.
TEST(RealWorldText, StandardFontsWithoutWidths) {
  test::TPdfBuilder b;
  int length1 = 0, length2 = 0;
  const std::string program = test::Type1Program({{0x71, "theta"}}, length1, length2);
  int file = b.Add(
      Stream("/Length1 " + std::to_string(length1) + " /Length2 " + std::to_string(length2) + " /Length3 0", program));
  int descriptor = b.Add(
      "<< /Type /FontDescriptor /FontName /ABCDEF+Symbol /Flags 4 /FontBBox [0 -220 1000 1000] "
      "/Ascent 1000 /Descent -220 /FontFile " +
      Ref(file) + " >>");
  int font =
      b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Symbol /FontDescriptor " + Ref(descriptor) + " >>");
  const std::string pdf = test::OnePage(b, {"BT /F1 12 Tf 72 700 Td [(q)521(q)(q)521(q)(q)521(q)] TJ ET"},
                                        "/Font << /F1 " + Ref(font) + " >>");
  for (int mode : {3, 4, 7, 8}) {
    const std::u16string text = test::PageText(pdf, mode);
    EXPECT_NE(text.find(u"\u03B8\u03B8\u03B8"), std::u16string::npos) << mode << ": " << Utf16ToUtf8(text);
  }
}

// The classic table of Pdf with every in-use offset moved by Delta bytes, as
// when a table is written for another version of the file.
std::string ShiftedOffsets(std::string Pdf, int Delta) {
  const size_t table = Pdf.rfind("\nxref\n");
  for (size_t at = Pdf.find(" n \n", table); at != std::string::npos; at = Pdf.find(" n \n", at + 4)) {
    const size_t start = at - 16;
    const long offset = std::stol(Pdf.substr(start, 10));
    if (offset == 0) continue;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010ld", offset + Delta);
    Pdf.replace(start, 10, digits);
  }
  return Pdf;
}

// A page whose content stream object is written as Object (its number is 5).
std::string PageWithContentObject(const std::string& Object) {
  test::TPdfBuilder b;
  int font = test::AddHelvetica(b);
  std::string pdf =
      test::OnePage(b, {"BT /F1 12 Tf 72 700 Td (Placeholder) Tj ET"}, "/Font << /F1 " + Ref(font) + " >>");
  const size_t at = pdf.find("5 0 obj\n"), end = pdf.find("endobj", at);
  // The objects after it move: the table's offsets are off, which recovery mends.
  return pdf.replace(at, end - at, "5 0 obj\n" + Object + "\n");
}

// Broken structure: offsets that miss their objects, streams whose length is
// missing or wrong, a missing header.
TEST(RealWorldText, BrokenStructure) {
  const std::string good = test::HelveticaPage("BT /F1 12 Tf 72 700 Td (Mended) Tj ET");
  const std::string data = "BT /F1 12 Tf 72 700 Td (Mended) Tj ET";
  struct {
    std::string what, pdf;
  } cases[] = {
      {"offsets 3 bytes late", ShiftedOffsets(good, 3)},
      {"offsets 5 bytes early", ShiftedOffsets(good, -5)},
      {"offsets 40 bytes late", ShiftedOffsets(good, 40)},
      {"a stream without /Length", PageWithContentObject("<< >>\nstream\n" + data + "\nendstream")},
      {"a /Length too short", PageWithContentObject("<< /Length 8 >>\nstream\n" + data + "\nendstream")},
      {"a /Length too long", PageWithContentObject("<< /Length 4000 >>\nstream\n" + data + "\nendstream")},
      {"a /Length that is its own object",
       PageWithContentObject("<< /Length 5 0 R >>\nstream\n" + data + "\nendstream")},
      {"a /Length of no object", PageWithContentObject("<< /Length 99 0 R >>\nstream\n" + data + "\nendstream")},
      {"no header", good.substr(good.find("1 0 obj"))},
      {"a damaged header", "%PFD-1.4\n" + good.substr(9)},
  };
  for (const auto& c : cases) ExpectInEveryMode(c.pdf, u"Mended", c.what);
}

// A page with the given annotations (object texts, referred to from /Annots
// by number or written in place) and catalog entries; its own content is
// one word unless it has none.
std::string AnnotatedPage(const std::vector<std::string>& Annotations, bool InPlace, const std::string& CatalogExtra,
                          bool WithContents = true) {
  test::TPdfBuilder b;
  int font = test::AddHelvetica(b);
  int appearance = b.Add(
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F1 " + Ref(font) + " >> >>",
             "BT /F1 12 Tf 2 5 Td (Drawn) Tj ET"));
  std::string annots;
  for (std::string a : Annotations) {
    for (size_t at = a.find("APPEARANCE"); at != std::string::npos; at = a.find("APPEARANCE"))
      a.replace(at, 10, Ref(appearance));
    annots += InPlace ? a + " " : Ref(b.Add(a)) + " ";
  }
  int catalog = b.Reserve(), pages = b.Reserve(), page = b.Reserve();
  std::string contents =
      WithContents ? " /Contents " + Ref(b.AddStream("", "BT /F1 12 Tf 72 750 Td (Body) Tj ET")) : "";
  b.Set(page, "<< /Type /Page /Parent " + Ref(pages) + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                  Ref(font) + " >> >>" + contents + " /Annots [" + annots + "] >>");
  b.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + Ref(page) + "] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + Ref(pages) + " " + CatalogExtra + " >>");
  b.Root = catalog;
  return b.Build();
}

// Annotation appearances show in every mode, also on a page without
// /Contents and from annotation dictionaries written into /Annots.
TEST(RealWorldText, AnnotationsOfPagesWithoutContents) {
  const std::string note = "<< /Type /Annot /Subtype /Square /Rect [100 700 300 720] /AP << /N APPEARANCE >> >>";
  for (bool inPlace : {false, true})
    for (bool contents : {false, true})
      ExpectInEveryMode(AnnotatedPage({note}, inPlace, "", contents), u"Drawn",
                        std::string(contents ? "a page with contents" : "a page without /Contents") +
                            (inPlace ? ", the annotation in place" : ""));
}

// Fields and notes without appearance streams show their values (a text
// field's /V, a choice's display text, a FreeText's /Contents); with
// /NeedAppearances the value stands in for the appearance. Hidden and
// no-view annotations stay hidden, and so do password fields.
TEST(RealWorldText, FieldsWithoutAppearances) {
  const std::string text =
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Jane Doe) /DA (/Helv 10 Tf 0 g) /Rect [72 600 300 620] "
      ">>";
  const std::string kid =  // the value inherited from the field above the widget
      "<< /Type /Annot /Subtype /Widget /Parent << /FT /Tx /T (city) /V <FEFF005A00FC0072006900630068> >> "
      "/Rect [72 560 300 580] >>";
  const std::string choice =
      "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /V (g) /Opt [[(r) (Red)] [(g) (Green)]] "
      "/Rect [72 520 300 540] >>";
  const std::string multi =
      "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /V (First line\rSecond line) "
      "/Rect [72 400 300 500] >>";
  const std::string freeText = "<< /Type /Annot /Subtype /FreeText /Contents (A note) /Rect [320 600 500 620] >>";
  const std::string drawn =
      "<< /Type /Annot /Subtype /Widget /FT /Tx /V (Typed value) /Rect [320 560 500 580] /AP << "
      "/N APPEARANCE >> >>";
  const std::string hidden =
      "<< /Type /Annot /Subtype /Widget /FT /Tx /V (Hidden value) /F 2 /Rect [320 520 500 540] >>";
  const std::string noView =
      "<< /Type /Annot /Subtype /FreeText /Contents (Unseen note) /F 32 /Rect [320 480 500 500] >>";
  const std::string password =
      "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 8192 /V (Secret) /Rect [320 440 500 460] >>";
  const std::vector<std::string> all = {text, kid, choice, multi, freeText, drawn, hidden, noView, password};
  const std::string plain = AnnotatedPage(all, false, ""),
                    needed = AnnotatedPage(all, true, "/AcroForm << /NeedAppearances true >>");
  for (const std::u16string shown : {u"Jane Doe", u"Z\u00FCrich", u"Green", u"First line", u"Second line", u"A note"}) {
    ExpectInEveryMode(plain, shown, "a field without an appearance");
    ExpectInEveryMode(needed, shown, "a field with NeedAppearances");
  }
  ExpectInEveryMode(plain, u"Drawn", "a field's own appearance");
  ExpectInEveryMode(needed, u"Typed value", "the value that stands in for the appearance");
  for (const std::string* pdf : {&plain, &needed})
    for (int mode : kAllModes) {
      const std::u16string t = test::PageText(*pdf, mode);
      for (const std::u16string gone : {u"Hidden", u"Unseen", u"Secret"})
        EXPECT_EQ(t.find(gone), std::u16string::npos) << mode << ": " << Utf16ToUtf8(t);
      if (pdf == &needed) {
        EXPECT_EQ(t.find(u"Drawn"), std::u16string::npos) << mode;
      }
    }
  // At the field's rectangle: the text field's one line sits inside its box.
  const std::u16string records = test::PageText(plain, 3);
  EXPECT_NE(records.find(u"\"Arial\",#000000,10,74,"), std::u16string::npos) << Utf16ToUtf8(records);
  // Modes 0 and 2 put each value on a line of its own.
  EXPECT_NE(test::PageText(plain, 0).find(u"\r\nJane Doe\r\n"), std::u16string::npos);
  EXPECT_NE(test::PageText(plain, 2).find(u"74,"), std::u16string::npos);
}

// A soft hyphen that a simple font's encoding names stays one: by a glyph
// name of the list, a uni name, a ToUnicode map; WinAnsi's 0xAD is "hyphen".
TEST(RealWorldText, SoftHyphens) {
  struct {
    std::string encoding;
    std::u16string text;
  } cases[] = {
      {"/Encoding << /Differences [45 /sfthyphen] >>", u"co\u00ADop"},
      {"/Encoding << /Differences [45 /uni00AD] >>", u"co\u00ADop"},
      {"/Encoding /WinAnsiEncoding", u"co-op"},
  };
  for (const auto& c : cases) {
    test::TPdfBuilder b;
    int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica " + c.encoding + " >>");
    const std::string pdf =
        test::OnePage(b, {"BT /F1 12 Tf 72 700 Td (co-op) Tj ET"}, "/Font << /F1 " + Ref(font) + " >>");
    ExpectInEveryMode(pdf, c.text, c.encoding);
  }
  const std::string map =
      "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <2D> <00AD> "
      "endbfchar endcmap";
  ExpectInEveryMode(SimpleFontPage(map, "(\x41-\x41)"), u"\u00AD", "a ToUnicode map");
}

}  // namespace
}  // namespace pagelore
