// Page text modes 3 to 8 through the engine: the record, widths, plain and
// grid outputs of built pages, the settings each mode forces, the options
// the outputs honour, and the fonts kept between requests.
#include <gtest/gtest.h>

#include <algorithm>

#include "funnel/layout.h"
#include "funnel/text_funnel.h"
#include "platform/unicode.h"
#include "support/positional_pages.h"

namespace pagelore {
namespace {

using test::HelveticaPage;
using test::PageText;
using test::PageTextWith;
using test::Ref;

// /F1 is Helvetica with a descriptor (so it keeps its name), Ascent 718,
// Descent -207 and the widths of T, e, i, l and t.
std::string TitlePage(const std::string& Content) {
  test::TPdfBuilder b;
  int fd = b.Add(
      "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 931] "
      "/Ascent 718 /Descent -207 /CapHeight 718 /ItalicAngle 0 /StemV 88 >>");
  std::string widths;
  std::vector<int> w(33, 0);
  w['T' - 84] = 611, w['e' - 84] = 556, w['i' - 84] = 222, w['l' - 84] = 222, w['t' - 84] = 278;
  for (int v : w) widths += std::to_string(v) + " ";
  int f1 = b.Add(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 84 "
      "/LastChar 116 /Widths [" +
      widths + "] /FontDescriptor " + Ref(fd) + " >>");
  return test::OnePage(b, {Content}, "/Font << /F1 " + Ref(f1) + " >>");
}

TEST(PositionalText, WorkedExample) {
  std::string pdf = TitlePage("BT /F1 12 Tf 1 0 0 1 72 712 Tm (Title) Tj ET");
  const std::u16string record =
      u"\"Helvetica\",#000000,12,72,709.516,94.668,709.516,94.668,720.616,72,720.616,\"Title\"\r\n";
  EXPECT_EQ(PageText(pdf, 3), record);
  EXPECT_EQ(PageText(pdf, 4), record);
  EXPECT_EQ(PageText(pdf, 5), record + u"7.332,2.664,3.336,2.664,6.672\r\n");
  EXPECT_EQ(PageText(pdf, 8), u"Title\r\n");
  // Mode 7 measures from the baseline: Top 71 is row 9, so seven empty lines
  // come first; Left 72 is column 14 and the text starts in column 15.
  std::u16string grid;
  for (int i = 0; i < 7; ++i) grid += u"\r\n";
  EXPECT_EQ(PageText(pdf, 7), grid + std::u16string(15, u' ') + u"Title\r\n");
}

TEST(PositionalText, WordModesAndWidths) {
  std::string pdf = HelveticaPage("BT /F1 12 Tf 72 700 Td (Hello World) Tj ET");
  std::u16string m3 = PageText(pdf, 3), m4 = PageText(pdf, 4);
  EXPECT_EQ(m3, u"\"Arial\",#000000,12,72,697.516,134.004,697.516,134.004,708.616,72,708.616,\"Hello World\"\r\n");
  EXPECT_EQ(m4,
            u"\"Arial\",#000000,12,72,697.516,99.336,697.516,99.336,708.616,72,708.616,\"Hello\"\r\n"
            u"\"Arial\",#000000,12,102.672,697.516,134.004,697.516,134.004,708.616,102.672,708.616,\"World\"\r\n");
  // Modes 5 and 6 add a widths line to each record of modes 3 and 4.
  EXPECT_EQ(PageText(pdf, 5), m3 + u"8.664,6.672,2.664,2.664,6.672,3.336,11.328,6.672,3.996,2.664,6.672\r\n");
  EXPECT_EQ(PageText(pdf, 6), m4.substr(0, m4.find(u"\r\n") + 2) + u"8.664,6.672,2.664,2.664,6.672\r\n" +
                                  m4.substr(m4.find(u"\r\n") + 2) + u"11.328,6.672,3.996,2.664,6.672\r\n");
  // A one-character block's widths line holds its one advance.
  std::u16string one = PageText(HelveticaPage("BT /F1 12 Tf 72 700 Td (A) Tj ET"), 5);
  EXPECT_EQ(one.substr(one.find(u"\r\n") + 2), u"8.004\r\n");
}

TEST(PositionalText, Mode7JoinsWhateverTheFontAndColour) {
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  int f2 = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
  std::string pdf = test::OnePage(b, {"BT /F1 12 Tf 72 700 Td (AB) Tj 1 0 0 rg /F2 10 Tf (CD) Tj ET"},
                                  "/Font << /F1 " + Ref(f1) + " /F2 " + Ref(f2) + " >>");
  EXPECT_EQ(PageText(pdf, 8), u"ABCD\r\n");
  std::u16string grid = PageText(pdf, 7);
  EXPECT_NE(grid.find(u"ABCD\r\n"), std::u16string::npos) << Utf16ToUtf8(grid);
}

TEST(PositionalText, Mode8JoinsALineWhateverItsRuns) {
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  int f2 = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
  const std::string fonts = "/Font << /F1 " + Ref(f1) + " /F2 " + Ref(f2) + " >>";
  struct {
    const char* what;
    const char* content;
    std::u16string text;
  } cases[] = {
      {"small capitals", "/F1 12 Tf (T) Tj /F1 9 Tf (ITLE) Tj", u"TITLE\r\n"},
      {"a bold word", "/F1 12 Tf (a ) Tj /F2 12 Tf (bold) Tj /F1 12 Tf ( word) Tj", u"a bold word\r\n"},
      {"a coloured word", "/F1 12 Tf (a ) Tj 1 0 0 rg (red) Tj 0 g ( word) Tj", u"a red word\r\n"},
      {"superscript", "/F1 12 Tf (x) Tj /F1 7 Tf 4 Ts (2) Tj /F1 12 Tf 0 Ts ( + y) Tj", u"x2 + y\r\n"},
      {"subscript", "/F1 12 Tf (H) Tj /F1 7 Tf -2.5 Ts (2) Tj /F1 12 Tf 0 Ts (O) Tj", u"H2O\r\n"},
      {"footnote mark placed up", "/F1 12 Tf (word) Tj 26.004 5 Td /F1 7 Tf (1) Tj", u"word1\r\n"},
      // Lines apart stay apart, however short.
      {"next line", "/F1 12 Tf (one) Tj 0 -14 Td (two) Tj", u"one\r\ntwo\r\n"},
      {"next line at the end", "/F1 12 Tf (one) Tj 20 -12 Td (two) Tj", u"one\r\ntwo\r\n"},
      {"raised by more than half", "/F1 12 Tf (one) Tj 20 7 Td (two) Tj", u"one\r\ntwo\r\n"},
  };
  for (auto& c : cases) {
    std::string pdf = test::OnePage(b, {std::string("BT 72 700 Td ") + c.content + " ET"}, fonts);
    EXPECT_EQ(PageText(pdf, 8), c.text) << c.what;
  }
  // Modes 3 to 6 keep a record per font, size and colour.
  std::string pdf =
      test::OnePage(b, {"BT 72 700 Td /F1 12 Tf (T) Tj /F1 9 Tf (ITLE) Tj /F2 12 Tf ( bold) Tj ET"}, fonts);
  std::u16string records = PageText(pdf, 3);
  EXPECT_EQ(std::count(records.begin(), records.end(), u'\n'), 3) << Utf16ToUtf8(records);
}

TEST(PositionalText, RecordFields) {
  test::TPdfBuilder b;
  int odd = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Odd#22Name >>");
  std::string pdf =
      test::OnePage(b, {"BT /F9 10 Tf 50 60 Td (say \"hi\"\\rand\\nmore) Tj ET"}, "/Font << /F9 " + Ref(odd) + " >>");
  // The records escape quotes and turn CR into a space; the font name is
  // written as it is. Mode 8, without quotes around the text, escapes nothing.
  std::u16string t = PageText(pdf, 3);
  EXPECT_EQ(t.substr(0, 10), u"\"Odd\"Name\"");
  EXPECT_NE(t.find(u",\"say \\\"hi\\\" and\nmore\"\r\n"), std::u16string::npos) << Utf16ToUtf8(t);
  EXPECT_EQ(PageText(pdf, 8), u"say \"hi\" and\nmore\r\n");

  // A page without text gives empty text in every mode.
  for (int mode = 3; mode <= 8; ++mode) EXPECT_EQ(PageText(HelveticaPage("q Q"), mode), u"") << mode;
}

TEST(PositionalText, OptionsTheOutputsHonour) {
  std::string pdf = HelveticaPage("BT /F1 12 Tf 300 700 Td (c) Tj -228 0 Td (a) Tj 0 -100 Td (b) Tj ET");
  TTextOptions o;
  EXPECT_EQ(PageTextWith(pdf, 8, o), u"c\r\na\r\nb\r\n");
  o.OrderBlocks = true;
  EXPECT_EQ(PageTextWith(pdf, 8, o), u"a\r\nc\r\nb\r\n");
  // Origin 1: y from the top; origin 2 mirrors x as well.
  std::string one = HelveticaPage("BT /F1 10 Tf 100 700 Td (A) Tj ET");
  TTextOptions top;
  top.CoordinateOrigin = 1;
  EXPECT_EQ(PageTextWith(one, 3, top).substr(0, 40), u"\"Arial\",#000000,10,100,94.07,106.67,94.0");
  top.CoordinateOrigin = 2;
  EXPECT_EQ(PageTextWith(one, 3, top).substr(0, 41), u"\"Arial\",#000000,10,512,94.07,505.33,94.07");
  // A unit scale scales coordinates and widths.
  TTextOptions half;
  half.UnitScale = 0.5;
  std::u16string scaled = PageTextWith(one, 5, half);
  EXPECT_EQ(scaled.substr(0, 28), u"\"Arial\",#000000,10,50,348.96");
  EXPECT_EQ(scaled.substr(scaled.find(u"\r\n") + 2), u"3.335\r\n");
  // A capture area keeps runs that start inside it.
  TTextOptions area;
  area.AreaEnabled = true;
  area.AreaX = 250, area.AreaY = 750, area.AreaWidth = 100, area.AreaHeight = 100;
  EXPECT_EQ(PageTextWith(pdf, 8, area), u"c\r\n");
}

TEST(PositionalText, BoundsOnAbsurdCoordinates) {
  // Far away and far up on a page a billion points wide: the grid stays
  // bounded and the request ends quickly.
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  std::string pdf =
      test::OnePage(b, {"BT /F1 12 Tf 1 0 0 1 900000000 900000000 Tm (far) Tj 1 0 0 1 10 10 Tm (near) Tj ET"},
                    "/Font << /F1 " + Ref(f1) + " >>", "", "[0 0 1000000000 1000000000]");
  std::u16string grid = PageText(pdf, 7);
  EXPECT_LT(grid.size(), size_t(kMaxLayoutRow) * 2 + size_t(kMaxLayoutColumns) * 2 + 100);
  EXPECT_NE(grid.find(u"near"), std::u16string::npos);
  for (int mode : {3, 8}) EXPECT_NE(PageText(pdf, mode).find(u"far"), std::u16string::npos);
}

TEST(PositionalText, FontsKeptBetweenRequests) {
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  std::string content;
  for (int i = 0; i < 50; ++i) content += "BT /FD 12 Tf 72 " + std::to_string(700 - 14 * i) + " Td (Direct) Tj ET ";
  std::string pdf =
      test::OnePage(b, {content + "BT /F1 12 Tf 72 20 Td (Ref) Tj ET"},
                    "/Font << /F1 " + Ref(f1) + " /FD << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >>");
  TEngine e;
  ASSERT_EQ(e.LoadBytes(pdf, u""), 1);
  e.SelectPage(1);
  std::u16string first, second, plain;
  e.GetPageText(3, first);
  e.GetPageText(0, plain);
  e.GetPageText(3, second);
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find(u"\"CourierNew\""), std::u16string::npos);
  // A font given as a direct dictionary is read once, not at every Tf.
  TInterpreterFonts fonts;
  std::u16string t;
  for (int round = 0; round < 3; ++round) ExtractPositionalText(*e.CurrentDocument(), fonts, TTextOptions{}, 3, t);
  EXPECT_EQ(t, first);
  EXPECT_EQ(fonts.Fonts.Records.size(), 2u);
}

TEST(PositionalText, PageBoxes) {
  struct {
    const char* what;
    std::string content, pageExtra, mediaBox;
    int mode;
    std::u16string expected;
  } cases[] = {
      // Measured from the top of the box: two words on one baseline share a line.
      {"box away from the origin", "BT /F1 10 Tf 1 0 0 1 72 1500 Tm (one) Tj 1 0 0 1 200 1500 Tm (two) Tj ET", "",
       "[0 800 612 1592]", 7,
       u"\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n" + std::u16string(15, u' ') + u"one" + std::u16string(23, u' ') +
           u"two\r\n"},
      // From the crop box's corner where there is one.
      {"crop box", "BT /F1 10 Tf 1 0 0 1 82 682 Tm (in) Tj ET", "/CropBox [50 50 550 700]", "[0 0 612 792]", 7,
       std::u16string(7, u' ') + u"in\r\n"},
      // Text wholly outside what a viewer shows is not captured; text partly inside is.
      {"outside the media box", "BT /F1 12 Tf 1 0 0 1 -100 900 Tm (Out) Tj 1 0 0 1 72 700 Tm (In) Tj ET", "",
       "[0 0 612 792]", 8, u"In\r\n"},
      {"outside the crop box", "BT /F1 12 Tf 1 0 0 1 10 10 Tm (Out) Tj 1 0 0 1 72 700 Tm (In) Tj ET",
       "/CropBox [50 50 550 742]", "[0 0 612 792]", 8, u"In\r\n"},
      {"across the edge", "BT /F1 12 Tf 1 0 0 1 -10 700 Tm (Edge) Tj ET", "", "[0 0 612 792]", 8, u"Edge\r\n"},
      // A crop box beside the media box leaves the media box.
      {"crop box beside the page", "BT /F1 12 Tf 1 0 0 1 72 700 Tm (In) Tj ET", "/CropBox [700 0 900 100]",
       "[0 0 612 792]", 8, u"In\r\n"},
  };
  for (auto& c : cases) {
    test::TPdfBuilder b;
    int f1 = test::AddHelvetica(b);
    std::string pdf = test::OnePage(b, {c.content}, "/Font << /F1 " + Ref(f1) + " >>", c.pageExtra, c.mediaBox);
    std::u16string t = PageText(pdf, c.mode);
    EXPECT_EQ(t, c.expected) << c.what << ": " << Utf16ToUtf8(t);
  }
}

TEST(PositionalText, NoPage) {
  // A page tree without pages: no text in any mode.
  test::TPdfBuilder b;
  int pages = b.Add("<< /Type /Pages /Count 0 /Kids [] >>");
  b.Root = b.Add("<< /Type /Catalog /Pages " + Ref(pages) + " >>");
  TEngine e;
  ASSERT_EQ(e.LoadBytes(b.Build(), u""), 1);
  for (int mode = 3; mode <= 8; ++mode) {
    std::u16string t = u"x";
    e.GetPageText(mode, t);
    EXPECT_EQ(t, u"") << mode;
  }
}

}  // namespace
}  // namespace pagelore
