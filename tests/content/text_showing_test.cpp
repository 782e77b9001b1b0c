// Text showing on built pages: how shown strings are cut into runs, their
// boxes and character positions, and the widths of composite fonts.
#include <gtest/gtest.h>

#include "platform/unicode.h"
#include "support/positional_pages.h"

namespace pagelore {
namespace {

using test::HelveticaPage;
using test::PageText;
using test::PageTextWith;
using test::Ref;

// Field Index (0-based) of the first record of a mode 3 text.
std::string Field(const std::u16string& t, int Index) {
  std::string s = Utf16ToUtf8(t);
  size_t pos = s.find("\",") + 1;  // the font name is quoted
  for (int i = 1; i < Index; ++i) pos = s.find(',', pos + 1);
  return s.substr(pos + 1, s.find(',', pos + 1) - pos - 1);
}

TEST(TextShowing, RunsAndPositions) {
  struct {
    const char* shown;
    int mode;
    const char16_t* text;
  } cases[] = {
      // A TJ adjustment ends a run; the funnel may join the next one again, here with a space.
      {"[(A) -250 (B)] TJ", 8, u"A B\r\n"},
      {"[(A) -250 (B)] TJ", 5, u"8.004,3,8.004\r\n"},
      {"[(A) (B)] TJ", 5, u"8.004,8.004\r\n"},
      // A character spacing above 1 captures every character alone, each with its own advance.
      {"2 Tc (abc) Tj", 5, u"8.672,8.672,8\r\n"},
      {"1 Tc (abc) Tj", 5, u"7.672,7.672,6\r\n"},
      // Character spacing of a whole space (Helvetica 12: 3.336) parts every two
      // glyphs, each as wide as its own advance: here the last letter of one word
      // and the first of the next, in one string, with the words' other letters around.
      {"(tw) Tj 3.336 Tc 12 0 Td (os) Tj 0 Tc 16.008 0 Td (en) Tj", 8, u"two sen\r\n"},
      {"(tw) Tj 3.336 Tc 12 0 Td (os) Tj 0 Tc 16.008 0 Td (en) Tj", 4,
       u"\"Arial\",#000000,12,72,697.516,90.672,697.516,90.672,708.616,72,708.616,\"two\"\r\n"
       u"\"Arial\",#000000,12,94.008,697.516,113.352,697.516,113.352,708.616,94.008,708.616,\"sen\"\r\n"},
      {"4 Tc (ab) Tj", 5, u"6.672,4,6.672\r\n"},
      // Spaces in such text only move the pen.
      {"4 Tc (a b) Tj", 8, u"a b\r\n"},
      // A word spacing above 1 drops the spaces of simple fonts and splits the text there.
      {"5 Tw (a b) Tj", 5, u"6.672,8.336,6.672\r\n"},
      {"0.5 Tw (a b) Tj", 5, u"6.672,3.836,6.672\r\n"},
  };
  for (auto& c : cases) {
    std::u16string t = PageText(HelveticaPage(std::string("BT /F1 12 Tf 72 700 Td ") + c.shown + " ET"), c.mode);
    if (c.mode == 5) t = test::AlternateLines(t, true);
    EXPECT_EQ(t, c.text) << c.shown;
  }
  // Word mode: a leading space starts nothing.
  std::u16string word = PageText(HelveticaPage("BT /F1 12 Tf 72 700 Td ( Hello) Tj ET"), 4);
  EXPECT_EQ(Field(word, 3), "75.336");  // after the space
  EXPECT_NE(word.find(u",\"Hello\"\r\n"), std::u16string::npos);
}

TEST(TextShowing, TurnedTextIsMeasuredAlongItsLine) {
  // Helvetica 10: a and b advance 5.56, c 5. Every width is the glyph's
  // advance, whatever way the line runs.
  struct {
    const char* what;
    const char* shown;
    int mode;
    const char16_t* text;
  } cases[] = {
      {"upright", "1 0 0 1 300 300 Tm (abc) Tj", 5, u"5.56,5.56,5\r\n"},
      {"turned a quarter", "0 1 -1 0 300 300 Tm (abc) Tj", 5, u"5.56,5.56,5\r\n"},
      {"turned a quarter the other way", "0 -1 1 0 300 300 Tm (abc) Tj", 5, u"5.56,5.56,5\r\n"},
      {"upside down", "-1 0 0 -1 300 300 Tm (abc) Tj", 5, u"5.56,5.56,5\r\n"},
      {"3-4-5 slope", "0.6 0.8 -0.8 0.6 300 300 Tm (abc) Tj", 5, u"5.56,5.56,5\r\n"},
      // Slanted glyphs: the last one ends where the baseline ends, not at the slanted top.
      {"skewed", "1 0 0.3 1 300 300 Tm (abc) Tj", 5, u"5.56,5.56,5\r\n"},
      // Words apart along a turned line join with a space, as on an upright one.
      {"words along a turned line", "0 1 -1 0 300 300 Tm (ab) Tj 14 0 Td (cd) Tj", 8, u"ab cd\r\n"},
      {"words along a sloped line", "0.6 0.8 -0.8 0.6 300 300 Tm (ab) Tj 14 0 Td (cd) Tj", 8, u"ab cd\r\n"},
      // Lines of a turned paragraph stay apart.
      {"lines of a turned paragraph", "0 1 -1 0 300 300 Tm (ab) Tj 0 -12 Td (cd) Tj", 8, u"ab\r\ncd\r\n"},
  };
  for (auto& c : cases) {
    std::u16string t = PageText(HelveticaPage(std::string("BT /F1 10 Tf ") + c.shown + " ET"), c.mode);
    if (c.mode == 5) t = test::AlternateLines(t, true);
    EXPECT_EQ(t, c.text) << c.what << ": " << Utf16ToUtf8(t);
  }
  // The corners follow the line: a quarter turn runs up the page.
  std::u16string quarter = PageText(HelveticaPage("BT /F1 10 Tf 0 1 -1 0 300 300 Tm (abc) Tj ET"), 3);
  EXPECT_NE(quarter.find(u",302.07,300,302.07,316.12,292.82,316.12,292.82,300,"), std::u16string::npos)
      << Utf16ToUtf8(quarter);
}

// A font that /F9 names on a page with content Content.
std::string PageWithFont(const std::string& Font, const std::string& Content, test::TPdfBuilder& B) {
  return test::OnePage(B, {Content}, "/Font << /F9 " + Ref(B.Add(Font)) + " >>");
}

TEST(TextShowing, SpacingRiseAndAdvanceInTheFontsOwnUnits) {
  // A Type 3 font in thousandths (matrix 0.001): the space is 250, a and b 500.
  std::string widths = "250";
  for (int c = 33; c < 97; ++c) widths += " 0";
  widths += " 500 500";
  const std::string type3 =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << >> "
      "/Encoding << /Differences [32 /space 97 /a /b] >> /FirstChar 32 /LastChar 98 /Widths [" +
      widths + "] >>";
  // A CFF program whose own matrix is 0.0005: header, Name INDEX "F", a Top
  // DICT with only the FontMatrix, empty String and Global Subr INDEXes.
  const std::string cff(
      "\x01\x00\x04\x04\x00\x01\x01\x01\x02\x46\x00\x01\x01\x01\x11"
      "\x1e\x0a\x00\x05\xff\x8b\x8b\x1e\x0a\x00\x05\xff\x8b\x8b\x0c\x07\x00\x00\x00\x00",
      35);
  struct {
    const char* what;
    bool cffFont;  // else the Type 3 font
    const char* shown;
    int mode;
    const char16_t* text;
  } cases[] = {
      // Size 10: a and b advance 5 points; Tc and Tw add text-space points.
      {"Type 3 character spacing", false, "1 Tc (ab) Tj", 5, u"6,5\r\n"},
      {"Type 3 word spacing", false, "1 Tw (a b) Tj", 5, u"5,3.5,5\r\n"},
      // The rise lifts the box by 3 points (the box starts at the font box's 0).
      {"Type 3 rise", false, "3 Ts (a) Tj", 3, u"\"Arial\",#000000,10,100,703,105,703,105,713,100,713,\"a\"\r\n"},
      // The next string starts where the widths say, whatever the program's own matrix.
      {"CFF matrix", true, "(ab) Tj (ab) Tj", 5, u"5,5,5,5\r\n"},
  };
  for (auto& c : cases) {
    test::TPdfBuilder b;
    std::string font = type3;
    if (c.cffFont) {
      int program = b.AddStream("/Subtype /Type1C", cff);
      int fd = b.Add(
          "<< /Type /FontDescriptor /FontName /Cff /Flags 32 /FontBBox [0 0 1000 1000] /Ascent 1000 "
          "/Descent 0 /FontFile3 " +
          Ref(program) + " >>");
      font =
          "<< /Type /Font /Subtype /Type1 /BaseFont /Cff /Encoding /WinAnsiEncoding /FirstChar 97 /LastChar 98 "
          "/Widths [500 500] /FontDescriptor " +
          Ref(fd) + " >>";
    }
    std::u16string t =
        PageText(PageWithFont(font, std::string("BT /F9 10 Tf 100 700 Td ") + c.shown + " ET", b), c.mode);
    if (c.mode == 5) t = test::AlternateLines(t, true);
    EXPECT_EQ(t, c.text) << c.what << ": " << Utf16ToUtf8(t);
  }
}

TEST(TextShowing, NegativeSizeTurnsTheLineRound) {
  // The glyphs stand on their heads and the line runs to the left: the
  // second string continues the first, and the widths are the advances.
  std::string pdf = HelveticaPage("BT /F1 -10 Tf 300 300 Td (ab) Tj (cd) Tj ET");
  EXPECT_EQ(PageText(pdf, 8), u"abcd\r\n");
  EXPECT_EQ(test::AlternateLines(PageText(pdf, 5), true), u"5.56,5.56,5,5.56\r\n");
  EXPECT_EQ(PageText(pdf, 3), u"\"Arial\",#000000,10,300,302.07,278.32,302.07,278.32,292.82,300,292.82,\"abcd\"\r\n");
}

// Codes whose text is several units, or none: every unit stands at its
// code's pen position, in plain text and where wide word spacing cuts it
// (codes 1 and 2 draw no glyph of the font: 750 units wide each).
TEST(TextShowing, CodesOfSeveralUnitsOrNone) {
  test::TPdfBuilder b;
  const int map = b.AddStream("",
                              "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 2 beginbfchar "
                              "<01> <006600660069> <02> <> endbfchar endcmap");
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode " +
                         Ref(map) + " >>");
  auto page = [&](const std::string& Shown) {
    test::TPdfBuilder copy = b;
    return test::OnePage(copy, {"BT /F1 12 Tf 72 700 Td " + Shown + " ET"}, "/Font << /F1 " + Ref(font) + " >>");
  };
  for (const char* spacing : {"0 Tw", "5 Tw"}) {
    const std::string pdf = page(std::string(spacing) + " (a\001\002b c) Tj");
    const std::u16string widths = test::AlternateLines(PageText(pdf, 5), true);
    EXPECT_EQ(PageText(pdf, 8), u"affib c\r\n") << spacing;
    EXPECT_EQ(widths, spacing[0] == '0' ? u"6.672,0,0,18,6.672,3.336,6\r\n" : u"6.672,0,0,18,6.672,8.336,6\r\n")
        << spacing;
  }
}

TEST(TextShowing, DoubleSpaceBreaks) {
  std::string pdf = HelveticaPage("BT /F1 12 Tf 72 700 Td (ab  cd) Tj ET");
  TTextOptions o;
  EXPECT_EQ(PageTextWith(pdf, 8, o), u"ab  cd\r\n");
  o.BreakAtDoubleSpace = true;
  // The run keeps its first trailing space; what follows may not join it.
  EXPECT_EQ(PageTextWith(pdf, 8, o), u"ab \r\ncd\r\n");
}

TEST(TextShowing, RunBoxes) {
  test::TPdfBuilder b;
  int tall = b.Add(
      "<< /Type /FontDescriptor /FontName /Tall /Flags 32 /FontBBox [0 -100 500 900] /Ascent 1800 "
      "/Descent -600 >>");
  int none = b.Add(
      "<< /Type /FontDescriptor /FontName /Boxed /Flags 32 /FontBBox [0 -100 500 900] /Ascent 0 "
      "/Descent 0 >>");
  int t1 = b.Add(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Tall /FirstChar 65 /LastChar 65 /Widths [500] "
      "/FontDescriptor " +
      Ref(tall) + " >>");
  int t2 = b.Add(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Boxed /FirstChar 65 /LastChar 65 /Widths [500] "
      "/FontDescriptor " +
      Ref(none) + " >>");
  int f1 = test::AddHelvetica(b);
  std::string pdf = test::OnePage(
      b, {"BT /T1 12 Tf 100 700 Td (A) Tj /T2 12 Tf 100 -400 Td (A) Tj /F1 12 Tf 5 Ts 0 -100 Td (A) Tj ET"},
      "/Font << /T1 " + Ref(t1) + " /T2 " + Ref(t2) + " /F1 " + Ref(f1) + " >>");
  std::u16string t = PageText(pdf, 3);
  // Ascent 1800 and Descent -600 scale to 750 and -250; both 0 take the font box.
  EXPECT_NE(t.find(u",100,697,106,697,106,709,100,709,"), std::u16string::npos) << Utf16ToUtf8(t);
  EXPECT_NE(t.find(u",200,298.8,206,298.8,206,310.8,200,310.8,"), std::u16string::npos) << Utf16ToUtf8(t);
  // The rise lifts the box: Helvetica's descent below 200 + 5.
  EXPECT_NE(t.find(u",200,202.516,"), std::u16string::npos) << Utf16ToUtf8(t);
  // Without descenders every box starts at the baseline.
  TTextOptions o;
  o.DropDescenders = true;
  std::u16string d = PageTextWith(pdf, 3, o);
  EXPECT_NE(d.find(u",100,700,106,700,106,709,100,709,"), std::u16string::npos) << Utf16ToUtf8(d);
}

TEST(TextShowing, CompositeFonts) {
  test::TPdfBuilder b;
  // Codes 0041 show CID 7 through an embedded CMap; the widths belong to CIDs.
  int cmap = b.AddStream(
      "/Type /CMap /CMapName /Test-H /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
      "/Supplement 0 >>",
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test-H def /CMapType 1 def "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange <0041> <0042> 7 "
      "endcidrange endcmap CMapName currentdict /CMap defineresource pop end end");
  int fd = b.Add(
      "<< /Type /FontDescriptor /FontName /Comp /Flags 4 /FontBBox [0 -200 1000 800] /Ascent 800 "
      "/Descent -200 >>");
  int cid = b.Add(
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Comp /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
      Ref(fd) + " /W [7 [250]] /DW 1000 >>");
  int type0 = b.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding " + Ref(cmap) + " /DescendantFonts [" +
                    Ref(cid) + "] >>");
  // A second one whose ToUnicode maps code 2 to a control character and leaves code 3 out.
  int tu = b.AddStream("",
                       "1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar <0001> <0041> "
                       "<0002> <0001> endbfchar");
  int cid2 = b.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Comp2 /FontDescriptor " + Ref(fd) + " /DW 500 >>");
  int type0b = b.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Comp2 /Encoding /Identity-H /ToUnicode " + Ref(tu) +
                     " /DescendantFonts [" + Ref(cid2) + "] >>");
  std::string pdf =
      test::OnePage(b, {"BT /C1 12 Tf 100 700 Td <00410042> Tj /C2 12 Tf 100 -400 Td <000100020003> Tj ET"},
                    "/Font << /C1 " + Ref(type0) + " /C2 " + Ref(type0b) + " >>");
  std::u16string t = PageText(pdf, 3);
  // Two codes of CID 7 and 8: 250 and the default 1000.
  EXPECT_NE(t.find(u",100,697.6,115,697.6,115,709.6,100,709.6,\"AB\""), std::u16string::npos) << Utf16ToUtf8(t);
  // Text that is empty or a control character counts as a space.
  EXPECT_NE(t.find(u",\"A  \"\r\n"), std::u16string::npos) << Utf16ToUtf8(t);
}

}  // namespace
}  // namespace pagelore
