// The content interpreter in text capture on built pages: tokens and
// operators, the graphics state, fonts, forms with optional content,
// annotation appearances, inline images, and the bounds on hostile content.
#include <gtest/gtest.h>

#include "content/content_tokenizer.h"
#include "content/nested_content.h"
#include "filters/ascii_hex.h"
#include "platform/unicode.h"
#include "structure/parser.h"
#include "support/positional_pages.h"

namespace pagelore {
namespace {

using namespace std::string_literals;
using test::HelveticaPage;
using test::PageText;
using test::Ref;

// The x of each block's start in mode 3, as written.
std::vector<std::string> StartsX(const std::u16string& Records) {
  std::vector<std::string> xs;
  std::string t = Utf16ToUtf8(Records);
  for (size_t pos = 0; pos < t.size();) {
    size_t end = t.find("\r\n", pos);
    std::string line = t.substr(pos, end - pos);
    // "font",colour,size,x,...
    size_t c = line.find("\",");
    for (int skip = 0; skip < 3; ++skip) c = line.find(',', c + 1);
    xs.push_back(line.substr(c + 1, line.find(',', c + 1) - c - 1));
    pos = end + 2;
  }
  return xs;
}

TEST(ContentInterpreter, OperatorsAndTokens) {
  struct {
    const char* content;
    const char16_t* text;
  } cases[] = {
      // An empty TJ array shows nothing; a TJ shows only what its own "[" collected.
      {"BT /F1 12 Tf 72 700 Td (A) Tj [] TJ ET", u"A\r\n"},
      {"BT /F1 12 Tf 72 700 Td [(A) (B)] TJ ET", u"AB\r\n"},
      // ET changes nothing: the text continues with the same font and matrix.
      {"BT /F1 12 Tf 72 700 Td (A) Tj ET (B) Tj", u"AB\r\n"},
      // A percent sign outside a string starts a comment that ends with its line.
      {"BT /F1 12 Tf 72 700 Td % note (A) Tj\r(B) Tj ET", u"B\r\n"},
      // Names and strings end the token before them.
      {"BT/F1 12 Tf 72 700 Td(A)Tj ET", u"A\r\n"},
      // The quote operators move to the next line; " sets the spacing first.
      {"BT /F1 12 Tf 14 TL 72 700 Td (A) Tj (B) ' ET", u"A\r\nB\r\n"},
      {"BT /F1 12 Tf 14 TL 72 700 Td (A) Tj 0 0 (B) \" ET", u"A\r\nB\r\n"},
      // Text shown before any font, or at size 0, captures nothing.
      {"BT 72 700 Td (lost) Tj ET", u""},
      {"BT /F1 0 Tf 72 700 Td (lost) Tj ET", u""},
      // A font the resources lack leaves the previous font in use at the new size.
      {"BT /F1 12 Tf 72 700 Td (A) Tj /F7 12 Tf (B) Tj ET", u"AB\r\n"},
      // Invisible text is captured.
      {"BT /F1 12 Tf 3 Tr 72 700 Td (A) Tj ET", u"A\r\n"},
      // Operators with too few operands read 0.
      {"BT /F1 12 Tf Td (A) Tj ET", u"A\r\n"},
      // Q without q restores nothing; the state after q ... Q is the state before.
      {"Q BT /F1 12 Tf 72 700 Td (A) Tj ET", u"A\r\n"},
      {"BT /F1 12 Tf 72 700 Td q /F1 30 Tf Q (A) Tj ( ) Tj (B) Tj ET", u"A B\r\n"},
  };
  for (auto& c : cases) EXPECT_EQ(PageText(HelveticaPage(c.content), 8), c.text) << c.content;
}

// The bytes of a string token are what the decoders give, whether read in
// place (a literal without escapes) or decoded into the scratch string.
TEST(ContentInterpreter, StringTokenBytesAreTheDecodersBytes) {
  const std::string_view tokens[] = {"(abc)",      "()",   "(",       "(a(b)c)", "(abc",  "(a\\)b)",
                                     "(\\101\\n)", "(a\\", "<41 42>", "<4>",     "<>",    "<<",
                                     "<x1>",       "<41",  "[",       "(\\)",    "(x)(y)"};
  std::string scratch = "left over";
  for (std::string_view t : tokens) {
    const std::string expected = t[0] == '(' ? DecodeLiteralString(t) : DecodeHexString(t);
    EXPECT_EQ(StringTokenBytes(t, scratch), expected) << t;
    std::string into = "left over";
    StringTokenInto(t, into);
    EXPECT_EQ(into, expected) << t;
  }
}

TEST(ContentInterpreter, InlineImagesAreSkippedToTheirEnd) {
  // Each image's data holds a false "EI" and a Tj that would show the (y)
  // left on the stack if reading resumed there.
  const std::string images[] = {
      std::string("BI /W 8 /H 1 /BPC 8 /CS /G ID \x01 EI Tj EI"),
      std::string("BI /W 32 /H 2 /IM true ID  EI Tj xEI"),  // a mask: one bit a pixel
      std::string("BI /W 1 /H 1 /F /AHx ID 0A EI Tj 0B>\nEI"),
      std::string("BI /W 1 /H 1 /F [/A85] ID 5s EI Tj dq~>\nEI"),
      "BI /W 1 /H 1 /F /DCT /DP << /Q 1 >> ID \xFF\xD8\xFF\xDA\x00\x02 EI Tj abcdefghij\xFF\xD9 EI"s,
      "BI /W 4 /H 1 /CS /G /F /Fl ID " + test::FlateBytes("\x01\x02\x03\x04") + "\nEI",
      std::string("BI /W 1 /H 1 /F /CCF ID \x80 EIx Tj\n EI\n"),
  };
  for (const std::string& image : images) {
    std::string content = "BT /F1 12 Tf 72 700 Td (y) " + image + " 0 -100 Td (B) Tj ET";
    EXPECT_EQ(PageText(HelveticaPage(content), 8), u"B\r\n") << &image - images;
  }
}

TEST(ContentInterpreter, StreamsAndPositions) {
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  // Three streams: an operator split between two of them is two tokens.
  std::string split =
      test::OnePage(b, {"BT /F1 12 Tf 72 700 Td (A) T", "j (B) Tj", " ET"}, "/Font << /F1 " + Ref(f1) + " >>");
  EXPECT_EQ(PageText(split, 8), u"B\r\n");
  // cm, q and Q: the matrix applies to the text and comes back with Q.
  EXPECT_EQ(StartsX(PageText(HelveticaPage("q 1 0 0 1 100 0 cm BT /F1 12 Tf 0 700 Td (A) Tj ET Q "
                                           "BT /F1 12 Tf 0 600 Td (B) Tj ET"),
                             3)),
            (std::vector<std::string>{"100", "0"}));
  // After a Tj the text matrix has moved by its advance: abc then d join.
  EXPECT_EQ(PageText(HelveticaPage("BT /F1 12 Tf 72 700 Td (abc) Tj (d) Tj ET"), 8), u"abcd\r\n");
  // Horizontal scaling, rise and the text line matrix.
  EXPECT_EQ(StartsX(PageText(HelveticaPage("BT /F1 10 Tf 50 Tz 100 700 Td (AA) Tj (B) Tj ET"), 3)),
            (std::vector<std::string>{"100"}));
  std::u16string scaled = PageText(HelveticaPage("BT /F1 10 Tf 50 Tz 100 700 Td (AA) Tj ET"), 3);
  EXPECT_NE(scaled.find(u",106.67,"), std::u16string::npos) << Utf16ToUtf8(scaled);  // 2 x 667 x 0.01 x 0.5
}

TEST(ContentInterpreter, LastByteOfAForm) {
  // A form's content gets no space after it: its last byte, right after a
  // string, is still an operator.
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  int form = b.AddStream("/Subtype /Form /BBox [0 0 1 1]", "BT /F1 12 Tf 14 TL 72 700 Td (A) Tj (B)'");
  std::string pdf = test::OnePage(b, {"/X Do"}, "/Font << /F1 " + Ref(f1) + " >> /XObject << /X " + Ref(form) + " >>");
  EXPECT_EQ(PageText(pdf, 8), u"A\r\nB\r\n");
  // Deeper in q than the saved states go, a form leaves the text state as it was.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "q ";
  pdf = test::OnePage(b, {deep + "BT /F1 12 Tf 300 500 Td /X Do (C) Tj ET"},
                      "/Font << /F1 " + Ref(f1) + " >> /XObject << /X " + Ref(form) + " >>");
  EXPECT_EQ(StartsX(PageText(pdf, 3)).back(), "300");
}

TEST(ContentInterpreter, ExtGStateAndDirectFonts) {
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  int courier = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  std::string pdf = test::OnePage(b, {"/GS1 gs BT 72 700 Td (A) Tj ET BT /FD 9 Tf 72 600 Td (B) Tj ET"},
                                  "/Font << /F1 " + Ref(f1) +
                                      " /FD << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >> "
                                      "/ExtGState << /GS1 << /Type /ExtGState /Font [" +
                                      Ref(courier) + " 20] >> >>");
  std::u16string t = PageText(pdf, 3);
  EXPECT_EQ(t.rfind(u"\"CourierNew\",#000000,20,72,", 0), 0u) << Utf16ToUtf8(t);
  EXPECT_NE(t.find(u"\"TimesNewRoman\",#000000,9,72,"), std::u16string::npos) << Utf16ToUtf8(t);
}

// A font name is the font of the resources it is read in, whichever was
// selected before: a form's own /F1, the font a Q restores, and one that
// the resources lack, which keeps the font in use.
TEST(ContentInterpreter, FontNamesOfTheirOwnResources) {
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  int courier = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  int form = b.AddStream(
      "/Type /XObject /Subtype /Form /BBox [0 0 500 500] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
      "/BaseFont /Times-Roman >> >> >>",
      "BT /F1 10 Tf 0 0 Td (D) Tj ET");
  std::string pdf =
      test::OnePage(b,
                    {"BT /F1 10 Tf 72 700 Td (A) Tj ET q BT /F2 10 Tf 72 650 Td (B) Tj ET Q "
                     "BT 72 600 Td (C) Tj ET q 1 0 0 1 72 550 cm /X Do Q BT 72 500 Td (E) Tj ET "
                     "BT /F7 10 Tf 72 450 Td (F) Tj ET BT /F2 10 Tf 72 400 Td (G) Tj ET"},
                    "/Font << /F1 " + Ref(f1) + " /F2 " + Ref(courier) + " >> /XObject << /X " + Ref(form) + " >>");
  std::string t = Utf16ToUtf8(PageText(pdf, 3));
  std::vector<std::string> fontAndText;
  for (size_t pos = 0; pos < t.size();) {
    const size_t end = t.find("\r\n", pos);
    const std::string line = t.substr(pos, end - pos);
    fontAndText.push_back(line.substr(1, line.find('"', 1) - 1) + " " +
                          line.substr(line.rfind('"', line.size() - 2) + 1, 1));
    pos = end + 2;
  }
  EXPECT_EQ(fontAndText, (std::vector<std::string>{"Arial A", "CourierNew B", "Arial C", "TimesNewRoman D", "Arial E",
                                                   "Arial F", "CourierNew G"}))
      << t;
}

TEST(ContentInterpreter, FormsAndOptionalContent) {
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  std::string fonts = "/Font << /F1 " + Ref(f1) + " >>";
  int ocg = b.Add("<< /Type /OCG /Name (Layer) >>");
  int allOff = b.Add("<< /Type /OCMD /OCGs " + Ref(ocg) + " /P /AllOff >>");
  int anyOn = b.Add("<< /Type /OCMD /OCGs [" + Ref(ocg) + "] >>");
  // A form inherits the page's resources, runs under its matrix and the CTM at Do.
  int form = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 10 0]",
                         "BT /F1 12 Tf 0 0 Td (Form) Tj ET");
  int hidden = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /OC " + Ref(allOff),
                           "BT /F1 12 Tf 0 0 Td (Hidden) Tj ET");
  int shown = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /OC " + Ref(anyOn),
                          "BT /F1 12 Tf 0 100 Td (Shown) Tj ET");
  // A form that calls itself, and one whose own text shows before the loop ends.
  int loop = b.Reserve();
  b.SetStream(loop, "/Subtype /Form /BBox [0 0 1 1] /Resources << " + fonts + " /XObject << /L " + Ref(loop) + " >> >>",
              "BT /F1 12 Tf 0 200 Td (Loop) Tj ET /L Do");
  std::string pdf = test::OnePage(
      b,
      {"q 1 0 0 1 100 300 cm /X Do Q /OC /AllOff BDC /H Do BT /F1 12 Tf 300 300 Td (Direct) Tj ET EMC "
       "/OC /AnyOn BDC /S Do EMC /L Do /Fo#72m Do"},
      fonts + " /XObject << /X " + Ref(form) + " /H " + Ref(hidden) + " /S " + Ref(shown) + " /L " + Ref(loop) +
          " /Form " + Ref(form) + " >> /Properties << /AllOff " + Ref(allOff) + " /AnyOn " + Ref(anyOn) + " >>");
  std::u16string t = PageText(pdf, 3);
  EXPECT_EQ(PageText(pdf, 8), u"Form\r\nShown\r\nLoop\r\nForm\r\n") << Utf16ToUtf8(t);
  EXPECT_EQ(StartsX(t)[0], "110");  // the form's matrix, then the CTM
}

TEST(ContentInterpreter, ReplacementText) {
  // What a marked span says its glyphs read stands for them, over their extent.
  struct {
    const char* what;
    const char* content;
    int mode;
    const char16_t* text;
  } cases[] = {
      {"in place", "(o) Tj /Span << /ActualText (ff) >> BDC (X) Tj EMC (ice) Tj", 8, u"office\r\n"},
      {"UTF-16", "(o) Tj /Span << /ActualText <FEFF00660066> /Lang (en) >> BDC (X) Tj EMC (ice) Tj", 8, u"office\r\n"},
      {"named", "(o) Tj /Span /Lig BDC (X) Tj EMC (ice) Tj", 8, u"office\r\n"},
      {"over two strings", "/Span << /ActualText (fi) >> BDC (f) Tj (i) Tj EMC (ne) Tj", 8, u"fine\r\n"},
      {"a string with brackets", "/Span << /ActualText (a\\)>b) >> BDC (X) Tj EMC", 8, u"a)>b\r\n"},
      {"nothing shown inside", "(a) Tj /Span << /ActualText (zz) >> BDC EMC (b) Tj", 8, u"ab\r\n"},
      {"empty text hides", "(a) Tj /Span << /ActualText () >> BDC (X) Tj EMC (b) Tj", 8, u"a b\r\n"},
      {"the outer span", "/Span << /ActualText (out) >> BDC /Span << /ActualText (in) >> BDC (X) Tj EMC EMC", 8,
       u"out\r\n"},
      {"no replacement", "/P << /MCID 3 >> BDC (plain) Tj EMC", 8, u"plain\r\n"},
      // The characters share the glyphs' width: X is 6.67 at size 10.
      {"widths", "/Span << /ActualText (ff) >> BDC (X) Tj EMC", 5, u"3.335,3.335\r\n"},
  };
  for (auto& c : cases) {
    std::string pdf = HelveticaPage(std::string("BT /F1 10 Tf 72 700 Td ") + c.content + " ET",
                                    "/Properties << /Lig << /ActualText (ff) >> >>");
    std::u16string t = PageText(pdf, c.mode);
    if (c.mode == 5) t = test::AlternateLines(t, true);
    EXPECT_EQ(t, c.text) << c.what << ": " << Utf16ToUtf8(t);
  }
}

TEST(ContentInterpreter, Annotations) {
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  std::string fonts = "/Font << /F1 " + Ref(f1) + " >>";
  int ap = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 100 20]", "BT /F1 10 Tf 2 5 Td (Field) Tj ET");
  int on = b.AddStream("/BBox [0 0 10 10]", "BT /F1 10 Tf 0 0 Td (On) Tj ET");
  int off = b.AddStream("/BBox [0 0 10 10]", "BT /F1 10 Tf 0 0 Td (Off) Tj ET");
  int widget = b.Add("<< /Type /Annot /Subtype /Widget /Rect [200 520 100 500] /AP << /N " + Ref(ap) + " >> >>");
  int hiddenAnnot = b.Add("<< /Type /Annot /Subtype /Text /F 2 /Rect [0 0 100 20] /AP << /N " + Ref(ap) + " >> >>");
  int noView = b.Add("<< /Type /Annot /Subtype /Text /F 32 /Rect [0 0 100 20] /AP << /N " + Ref(ap) + " >> >>");
  int check = b.Add("<< /Type /Annot /Subtype /Widget /Rect [300 300 320 320] /AS /Off /AP << /N << /On " + Ref(on) +
                    " /Off " + Ref(off) + " >> >> >>");
  std::string pdf =
      test::OnePage(b, {"BT /F1 12 Tf 72 700 Td (Page) Tj ET"}, fonts,
                    "/Annots [" + Ref(widget) + " " + Ref(hiddenAnnot) + " " + Ref(noView) + " " + Ref(check) + "]");
  EXPECT_EQ(PageText(pdf, 8), u"Page\r\nField\r\nOff\r\n");
  // The appearance is placed by its rectangle: BBox 0 0 100 20 onto 100 500 200 520.
  EXPECT_EQ(StartsX(PageText(pdf, 3))[1], "102");
}

// Annotations that draw nothing are passed over from their bytes, unread;
// anything the bytes cannot rule out is read in full.
TEST(ContentInterpreter, AnnotationsToldFromTheirText) {
  const std::string link =
      "5 0 obj\n<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /URI /URI (http://x) >> >>";
  struct TCase {
    std::string Text;
    bool DrawsNothing;
  } cases[] = {
      {link + " endobj", true},
      {"5 0 obj << /Rect [0 0 1 1] >> endobj", true},
      {"5 0 obj << /Subtype\n/Link >> endobj", true},
      {"5 0 obj << /Subtype /Link /AP << /N 3 0 R >> >> endobj", false},
      {"5 0 obj << /Subtype /Widget /FT /Tx /V (a) >> endobj", false},
      {"5 0 obj << /Subtype/FreeText /Contents (a) >> endobj", false},
      {"5 0 obj << /Subtype 7 0 R >> endobj", false},
      {"5 0 obj << /Subtype %x\n/Link >> endobj", false},
      {"5 0 obj << /Subtype", false},
      {"5 0 obj << /Subtype /Wid#67et >> endobj", false},
      {"5 0 obj << /A#50 << /N 3 0 R >> >> endobj", false},
      {"5 0 obj << /Subtype /Link /Length 1 >> stream\nx\nendstream endobj", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(AnnotationTextDrawsNothing(c.Text), c.DrawsNothing) << c.Text;

  // Each of these hides what it draws from a plain look at its bytes.
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  int ap = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 100 20]", "BT /F1 10 Tf 2 5 Td (Shown) Tj ET");
  int freeText = b.Add("/FreeText");
  std::string annots;
  for (const std::string& entries : {"/Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://x) >>"s,
                                     "/Subtype " + Ref(freeText) + " /Rect [100 400 300 420] /Contents (ByRef)",
                                     "/Subtype /Wid#67et /FT /Tx /V (Escaped) /Rect [100 300 300 320]"s,
                                     "/Subtype /Link /A#50 << /N " + Ref(ap) + " >> /Rect [100 200 200 220]"})
    annots += Ref(b.Add("<< /Type /Annot " + entries + " >>")) + " ";
  std::string pdf = test::OnePage(b, {"BT /F1 12 Tf 72 700 Td (Page) Tj ET"}, "/Font << /F1 " + Ref(f1) + " >>",
                                  "/Annots [" + annots + "]");
  for (int mode : {0, 8}) {
    const std::string text = Utf16ToUtf8(PageText(pdf, mode));
    for (const char* word : {"Page", "ByRef", "Escaped", "Shown"})
      EXPECT_NE(text.find(word), std::string::npos) << mode << ": " << word << " in " << text;
  }
}

TEST(ContentInterpreter, Type3Font) {
  test::TPdfBuilder b;
  int f3 = b.Add(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << >> /Encoding << /Differences [65 /A /B] >> /FirstChar 65 /LastChar 66 "
      "/Widths [1000 1000] >>");
  std::string pdf = test::OnePage(b, {"BT /F3 10 Tf 100 700 Td (AB) Tj (A) Tj ET"}, "/Font << /F3 " + Ref(f3) + " >>");
  // Glyph space through the font matrix: two glyphs of 1000 are 20 points at size 10.
  EXPECT_EQ(PageText(pdf, 3), u"\"Arial\",#000000,10,100,700,130,700,130,710,100,710,\"ABA\"\r\n");
}

TEST(ContentInterpreter, HostileContentEnds) {
  // Forms that call the next one twice, twenty deep: a million calls unbounded.
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  std::string fonts = "/Font << /F1 " + Ref(f1) + " >>";
  int next = b.AddStream("/Subtype /Form /BBox [0 0 1 1]", "BT /F1 12 Tf 72 700 Td (x) Tj ET");
  for (int level = 0; level < 20; ++level)
    next =
        b.AddStream("/Subtype /Form /BBox [0 0 1 1] /Resources << " + fonts + " /XObject << /N " + Ref(next) + " >> >>",
                    "/N Do /N Do");
  std::string nested(100000, 'q');
  for (size_t i = 1; i < nested.size(); i += 2) nested[i] = ' ';
  std::string pdf = test::OnePage(b, {"/N Do " + nested + " BT /F1 12 Tf 72 600 Td (deep) Tj ET"},
                                  fonts + " /XObject << /N " + Ref(next) + " >>");
  // Every call draws its x at the same place: one x is the text.
  EXPECT_EQ(PageText(pdf, 8), u"x\r\ndeep\r\n");
}

}  // namespace
}  // namespace pagelore
