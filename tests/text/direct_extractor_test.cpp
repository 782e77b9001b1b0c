// Page text modes 0 to 2 on built pages: the worked examples of the direct extractor.
#include "text/direct_extractor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>

#include "content/nested_content.h"
#include "engine/engine.h"
#include "platform/unicode.h"
#include "support/corpus.h"
#include "support/pdf_builder.h"
#include "support/positional_pages.h"

namespace pagelore {
namespace {

using namespace std::string_literals;

// A one-page document whose content streams are Contents; /F1 is Times-Roman
// (space width 250), /F2 Helvetica, /F3 a Type 3 font with widths of 1000,
// /F4 and /F5 fonts of a, b and c without a space glyph (code 32 is a
// visible space), /F4 with one width (525) for all, /F5 proportional; /F6
// a composite font whose ToUnicode reads code 2 as a tab.
std::string PageDocument(const std::vector<std::string>& Contents, bool ContentsArray = true) {
  test::TPdfBuilder b;
  int catalog = b.Reserve(), pages = b.Reserve(), page = b.Reserve();
  int f1 = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  int f2 = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  int f3 = b.Add(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << >> /Encoding << /Differences [65 /A /B] >> /FirstChar 65 /LastChar 66 "
      "/Widths [1000 1000] >>");
  int f4 = b.Add(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Typewriter /FirstChar 97 /LastChar 99 /Widths [525 525 525] "
      "/Encoding << /Differences [32 /visiblespace] >> >>");
  int f5 = b.Add(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Roman /FirstChar 97 /LastChar 99 /Widths [500 556 444] "
      "/Encoding << /Differences [32 /visiblespace] >> >>");
  int toUnicode = b.AddStream(
      "", "1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar <0001> <0041> <0002> <0009> endbfchar");
  int cid = b.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Comp /DW 500 >>");
  int f6 = b.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /ToUnicode " +
                 std::to_string(toUnicode) + " 0 R /DescendantFonts [" + std::to_string(cid) + " 0 R] >>");
  int form = b.AddStream(
      "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /F1 " + std::to_string(f1) + " 0 R >> >>",
      "BT /F1 12 Tf (InForm) Tj ET");
  std::string refs;
  for (const std::string& c : Contents) refs += std::to_string(b.AddStream("", c)) + " 0 R ";
  std::string contents = ContentsArray || Contents.size() != 1 ? "[" + refs + "]" : refs;
  b.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                  " 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                  "/F1 " +
                  std::to_string(f1) + " 0 R /F2 " + std::to_string(f2) + " 0 R /F3 " + std::to_string(f3) +
                  " 0 R /F4 " + std::to_string(f4) + " 0 R /F5 " + std::to_string(f5) + " 0 R /F6 " +
                  std::to_string(f6) +
                  " 0 R /FD << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> /XObject << /X " +
                  std::to_string(form) + " 0 R >> >> /Contents " + contents + ">>");
  b.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + std::to_string(page) + " 0 R] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  b.Root = catalog;
  return b.Build();
}

std::u16string PageText(const std::vector<std::string>& Contents, int Mode = 0, bool ContentsArray = true) {
  TEngine e;
  EXPECT_EQ(e.LoadBytes(PageDocument(Contents, ContentsArray), u""), 1);
  e.SelectPage(1);
  std::u16string t;
  e.GetPageText(Mode, t);
  return t;
}

TEST(DirectExtractor, LineAndSpaceGuesses) {
  struct {
    const char* content;
    const char16_t* text;
  } cases[] = {
      // The first Td appends a space and two line breaks. The second one moves the pen
      // back from the end of "Hello" to the line start: its horizontal test appends a
      // space (the worked example leaves that space out; the rule puts it there), its
      // vertical tests one line break (-14 is not at least 20.4).
      {"BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -14 Td (World) Tj ET", u"\r\n\r\nHello \r\nWorld"},
      {"BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -30 Td (World) Tj ET", u"\r\n\r\nHello \r\nWorld"},  // signed second test
      {"BT /F1 12 Tf 72 700 Td (Hello) Tj 0 30 Td (World) Tj ET", u"\r\n\r\nHello \r\n\r\nWorld"},
      {"BT /F1 12 Tf 1 0 0 1 72 700 Tm (A) Tj 1 0 0 1 72 670 Tm (B) Tj ET", u"\r\n\r\nA \r\n\r\nB"},
      {"BT /F1 12 Tf [(Hel) -300 (lo)] TJ ET", u"Hel lo"},
      {"BT /F1 12 Tf [(Hel) -100 (lo)] TJ ET", u"Hello"},
      {"BT /F1 12 Tf (X) Tj (A) ' ET", u"X\r\nA"},
      {"BT /F1 12 Tf 14 TL (A) Tj T* (B) Tj ET", u"A\r\nB"},
      // Letter-spaced text: Tc above the space advance puts a space between all characters.
      {"BT /F1 12 Tf 5 Tc [(word)] TJ ET", u"w o r d"},
      // Every "[" starts an array scan: a dash array's large negative element leaves a
      // space that the next TJ shows.
      {"BT /F1 12 Tf (X) Tj [-500] 0 d [(A)] TJ ET", u"X A"},
      // Inline image data that looks like operators is skipped up to "EI".
      {"BT /F1 12 Tf (A) Tj ET BI /W 1 /H 1 ID \x01(fake) Tj (more) ' EI BT /F1 12 Tf (B) Tj ET", u"AB"},
      // Text inside a form XObject follows on a line of its own.
      {"BT /F1 12 Tf (A) Tj ET /X Do", u"A\r\nInForm"},
      // The line feed that ends the last token is not part of it.
      {"BT /F1 12 Tf (x) Tj\n", u"x"},
      // A font the resources lack fails its Tf: the previous font stays.
      {"BT /F1 12 Tf (A) Tj /F9 12 Tf (B) Tj ET", u"AB"},
      // A shown string while no font is selected gives no text.
      {"BT (lost) Tj /F1 12 Tf (kept) Tj ET", u"kept"},
      // U+0000 becomes a space; CR LF space CR LF loses its first three characters.
      {"BT /F1 12 Tf (a\\000b) Tj ET", u"a b"},
  };
  for (auto& c : cases) EXPECT_EQ(PageText({c.content}), c.text) << c.content;
}

// Both extractors split content text into the same tokens: names and
// delimiters glued to operators, comments, and "%" inside strings.
TEST(DirectExtractor, TokensAsTheInterpreterReadsThem) {
  struct {
    const char* content;
    const char16_t* text;
  } cases[] = {
      {"BT/F1 12 Tf(A)Tj ET", u"A"},
      {"BT /F1 12 Tf[(A)]TJ/F1 12 Tf(B)Tj ET", u"AB"},
      {"BT /F2 12 Tf/F1 12 Tf(A)Tj ET", u"A"},
      {"BT /F1 12 Tf (A) Tj % (hidden) Tj\n(B) Tj%(hidden) Tj\r(C)Tj ET", u"ABC"},
      {"BT /F1 12 Tf (50%) Tj <25>Tj ET", u"50%%"},
      // A dictionary's closing ">>" and braces end the operator glued to them.
      {"/Span<</MCID 0>>BDC BT /F1 12 Tf (A)Tj ET EMC", u"A"},
      {"BT /F1 12 Tf {}(A)Tj}Tj ET", u"A"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(PageText({c.content}), c.text) << c.content;
    EXPECT_EQ(PageText({c.content}, 8), std::u16string(c.text) + u"\r\n") << c.content;
  }
}

// A font given as a dictionary inside /Font (/FD, Courier) is selected like
// one given by reference, with its own widths, and read once however often
// it is selected.
TEST(DirectExtractor, FontsGivenDirectlyInTheResources) {
  struct {
    const char* content;
    int mode;
    const char16_t* text;
  } cases[] = {
      {"BT /FD 12 Tf (A) Tj ET", 0, u"A"},
      {"BT /FD 10 Tf (A) Tj /F1 10 Tf (B) Tj /FD 10 Tf (C) Tj ET", 0, u"ABC"},
      // Courier's 600 units: "AB" ends at 12, where C starts (750 units would leave a gap).
      {"BT /FD 10 Tf (AB) Tj 12 0 Td (C) Tj ET", 0, u"ABC"},
      {"BT /FD 9 Tf (A) Tj ET", 2, u"0,0,#000000,9,\"Courier\",\"A\"\r\n"},
  };
  for (auto& c : cases) EXPECT_EQ(PageText({c.content}, c.mode), c.text) << c.content;
}

// A font name is the font of the resources it is read in: a form's /F1
// is its own, and the page's /F1 is the page's again after the form.
TEST(DirectExtractor, FontNamesOfTheirOwnResources) {
  test::TPdfBuilder b;
  const int helvetica = test::AddHelvetica(b);
  const int zed = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /Z] >> >>");
  const int form = b.AddStream(
      "/Type /XObject /Subtype /Form /BBox [0 0 500 500] /Resources << /Font << /F1 " + test::Ref(zed) + " >> >>",
      "BT /F1 12 Tf 72 650 Td (AA) Tj ET");
  const std::string pdf =
      test::OnePage(b,
                    {"BT /F1 12 Tf 72 700 Td (AA) Tj ET /X Do BT /F1 12 Tf 72 600 Td (AA) Tj ET "
                     "/X Do BT /F1 12 Tf 72 500 Td (AA) Tj ET"},
                    "/Font << /F1 " + test::Ref(helvetica) + " >> /XObject << /X " + test::Ref(form) + " >>");
  EXPECT_EQ(test::PageText(pdf, 0), u"\r\n\r\nAA \r\n\r\nZZ \r\nAA \r\n\r\nZZ \r\nAA");
}

// A page whose text is partly in forms and annotation appearances: a form
// with its own resources (/F1 is Courier there) draws a form without any,
// which reads its caller's, and itself again, which is not followed; after
// them the page's own font is back. Of the annotations, the hidden one, the
// one with no view, the one whose state has no appearance and the one whose
// box is empty draw nothing, as in modes 3 to 8.
std::string FormsAndAnnotationsPage() {
  test::TPdfBuilder b;
  int helvetica = test::AddHelvetica(b);
  int courier = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  int inner = b.AddStream("/Subtype /Form /BBox [0 0 1 1]", "BT /F1 10 Tf (Inner) Tj ET");
  int outer = b.Reserve();
  b.SetStream(outer,
              "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 " + test::Ref(courier) +
                  " >> /XObject << /I " + test::Ref(inner) + " /Self " + test::Ref(outer) + " >> >>",
              "BT /F1 10 Tf (Outer) Tj ET /I Do /Self Do");
  int empty = b.AddStream("/Subtype /Form /BBox [0 0 1 1]", "0 0 m 1 1 l S");
  auto appearance = [&](const std::string& text, const char* box = "[0 0 100 20]") {
    return test::Ref(b.AddStream(std::string("/BBox ") + box, "BT /F1 10 Tf 2 5 Td (" + text + ") Tj ET"));
  };
  auto annot = [&](const std::string& entries) {
    return test::Ref(b.Add("<< /Type /Annot /Subtype /Widget /Rect [100 100 200 120] " + entries + " >>"));
  };
  std::string annots =
      annot("/AP << /N " + appearance("Field") + " >>") + " " +
      annot("/F 2 /AP << /N " + appearance("Hidden") + " >>") + " " +
      annot("/F 32 /AP << /N " + appearance("NoView") + " >>") + " " +
      annot("/AS /Off /AP << /N << /On " + appearance("Checked") + " /Off " + appearance("Unchecked") + " >> >>") +
      " " + annot("/AP << /N << /On " + appearance("NoState") + " >> >>") + " " +
      annot("/AP << /N " + appearance("NoBox", "[0 0 0 0]") + " >>");
  return test::OnePage(b, {"BT /F1 12 Tf 72 700 Td (Page) Tj ET /E Do /X Do BT 72 600 Td (After) Tj ET"},
                       "/Font << /F1 " + test::Ref(helvetica) + " >> /XObject << /X " + test::Ref(outer) + " /E " +
                           test::Ref(empty) + " >>",
                       "/Annots [" + annots + "]");
}

std::vector<std::string> SortedWords(const std::u16string& Text) {
  std::istringstream in(Utf16ToUtf8(Text));
  std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
  std::sort(words.begin(), words.end());
  return words;
}

TEST(DirectExtractor, FormsAndAnnotationAppearances) {
  const std::string pdf = FormsAndAnnotationsPage();
  const std::u16string text = test::PageText(pdf, 0);
  EXPECT_EQ(text, u"\r\n\r\nPage\r\nOuter\r\nInner \r\nAfter \r\nField \r\nUnchecked");
  EXPECT_EQ(SortedWords(text), SortedWords(test::PageText(pdf, 8)));
  // Records stand where the scan is, in the space of the form or appearance; the font comes back after a form.
  const std::u16string records = test::PageText(pdf, 2);
  for (const char16_t* line :
       {u"0,0,#000000,10,\"Courier\",\"Inner\"\r\n", u"72,600,#000000,12,\"Helvetica\",\"After\"\r\n",
        u"2,5,#000000,10,\"Helvetica\",\"Field\"\r\n"})
    EXPECT_NE(records.find(line), std::u16string::npos) << Utf16ToUtf8(line) << Utf16ToUtf8(records);
}

// Forms that draw the next one twice, twenty deep, would be a million
// forms: the scan stops at the bound on forms per page and goes on with the
// page.
TEST(DirectExtractor, NestedFormsAreBounded) {
  test::TPdfBuilder b;
  std::string fonts = "/Font << /F1 " + test::Ref(test::AddHelvetica(b)) + " >>";
  int next = b.AddStream("/Subtype /Form /BBox [0 0 1 1]", "BT /F1 12 Tf (x) Tj ET");
  for (int level = 0; level < 20; ++level)
    next = b.AddStream(
        "/Subtype /Form /BBox [0 0 1 1] /Resources << " + fonts + " /XObject << /N " + test::Ref(next) + " >> >>",
        "/N Do /N Do");
  std::string pdf =
      test::OnePage(b, {"/N Do BT /F1 12 Tf (deep) Tj ET"}, fonts + " /XObject << /N " + test::Ref(next) + " >>");
  std::u16string t = test::PageText(pdf, 0);
  EXPECT_EQ(t.substr(t.size() - 4), u"deep");
  EXPECT_LE(std::count(t.begin(), t.end(), u'x'), kMaxFormCalls);
  EXPECT_GT(std::count(t.begin(), t.end(), u'x'), 1000);
}

// Inline image data is skipped by its size or its filter, as the interpreter
// skips it: bytes "EI" inside the data do not end it. Each image's data would
// swallow the rest of the page as an unclosed string, or show text, if the
// scan resumed inside it.
TEST(DirectExtractor, InlineImagesEndWhereTheirDataEnds) {
  const std::string images[] = {
      "BI /W 4 /H 1 /BPC 8 /CS /G ID EI(( EI",
      "BI /W 11 /H 1 /CS /G ID \x01EI (x) Tj\n EI",
      "BI /W 1 /H 1 /F /A85 ID EI(( ~>\nEI",
  };
  for (const std::string& image : images) {
    std::string content = "BT /F1 12 Tf (A) Tj ET " + image + " BT /F1 12 Tf (B) Tj ET";
    EXPECT_EQ(PageText({content}), u"AB") << image;
  }
}

// The gap before a move is measured from where the shown text really ended:
// its width with character spacing, word spacing and horizontal scaling as
// drawn. Text that continues where the last ended stays one word; a move
// back along the same line parts words. (/F2 is Helvetica: "to th" is 1946
// units wide, "abc" 1612, "AAAA" 2668.)
TEST(DirectExtractor, WordGapsSeeWhereTextEnded) {
  struct {
    const char* content;
    const char16_t* text;
  } cases[] = {
      {"BT /F2 12 Tf 6 Tw (to th) Tj 29.352 0 Td 0 Tw (e end) Tj ET", u"to the end"},
      {"BT /F2 12 Tf 2 Tc (abc) Tj 25.344 0 Td 0 Tc (d) Tj ET", u"abcd"},
      {"BT /F2 12 Tf 50 Tz (AAAA) Tj 16.008 0 Td (B) Tj ET", u"AAAAB"},
      {"BT /F2 12 Tf 50 Tz [(AA) -1000 (AA)] TJ 22.008 0 Td (B) Tj ET", u"AA AAB"},
      // Real gaps stay spaces.
      {"BT /F2 12 Tf 6 Tw (to) Tj 22 0 Td (the) Tj ET", u"to the"},
      {"BT /F2 12 Tf 50 Tz (AAAA) Tj 20 0 Td (B) Tj ET", u"AAAA B"},
      // Back along the baseline: the second column's text is written first.
      {"BT /F1 1 Tf 9.5 0 0 9.5 300 100 Tm (Dual citizens and)Tj -26.8657 0 TD (tax under section) Tj ET",
       u"\r\n\r\nDual citizens and tax under section"},
      // A small step back is a kerned pair, not a gap.
      {"BT /F2 12 Tf (W) Tj 11 0 TD (o) Tj ET", u"Wo"},
      // Character spacing of a whole space (Times 10: 2.5) parts the two letters of a
      // string that holds the last letter of one word and the first of the next; the
      // next string starts where the last glyph ends (where the pen stood before the spacing).
      {"BT /F1 10 Tf (tw) Tj 2.5 Tc 10 0 Td (os) Tj 0 Tc 11.39 0 Td (en) Tj ET", u"two sen"},
      {"BT /F1 10 Tf (tw) Tj 2.5 Tc 10 0 Td [(os)] TJ 0 Tc 11.39 0 Td (en) Tj ET", u"two sen"},
      {"BT /F1 12 Tf 3 Tc (AM) Tj 0 Tc 22.33 0 Td (emo) Tj ET", u"A Memo"},
      // Less than a space is letter spacing: the word stays whole.
      {"BT /F1 12 Tf 2.9 Tc (word) Tj ET", u"word"},
      // Between the glyphs of a typewriter face without a space glyph a word space
      // is its one width: 200 units part no word there, and 300 do; a proportional
      // face keeps 280.
      {"BT /F4 10 Tf [(ab) -200 (c)] TJ ET", u"abc"},
      {"BT /F4 10 Tf [(ab) -300 (c)] TJ ET", u"ab c"},
      {"BT /F5 10 Tf [(ab) -200 (c)] TJ ET", u"ab c"},
      // A move to such a face from another keeps the written width: a Times space apart is a space.
      {"BT /F1 10 Tf (The) Tj /F4 10 Tf 17.5 0 Td (abc) Tj ET", u"The abc"},
      // A TJ step back to far before the last string goes elsewhere on the line
      // (a header's parts placed apart); right-to-left glyphs step back less.
      {"BT /F1 12 Tf [(1/1) 30000 (name)] TJ ET", u"1/1 name"},
      {"BT /F1 12 Tf [(a) 1500 (b) 1500 (c)] TJ ET", u"abc"},
      // Justified text widens the space it shows: no second space for the gap.
      {"BT /F1 12 Tf [(This )-413(justified )] TJ 1 0 0 1 300 0 Tm (text) Tj ET", u"This justified text"},
      {"BT /F1 12 Tf [(is) -201 ( ) -204 (set)] TJ ET", u"is set"},
      // A composite font's code read as a control character is a space.
      {"BT /F6 12 Tf <000100020001> Tj ET", u"A A"},
  };
  for (auto& c : cases) EXPECT_EQ(PageText({c.content}), c.text) << c.content;
}

// Writers whose y axis runs down mirror the text matrix ("12 0 0 -12") and
// often show text at size 1: the matrix still gives the scale, and moves
// down the text space go up the page.
TEST(DirectExtractor, TextMatricesMirroredTopToBottom) {
  struct {
    const char* content;
    int mode;
    const char16_t* text;
  } cases[] = {
      // A footnote mark raised by 3 and set close: no line breaks, no spaces.
      {"BT /F1 1 Tf 12 0 0 -12 72 100 Tm (a) Tj 7 0 0 -7 78 97 Tm (1) Tj 12 0 0 -12 82 100 Tm (b) Tj ET", 0,
       u"\r\n\r\na1b"},
      {"BT /F1 1 Tf 12 0 0 -12 72 100 Tm (a) Tj 0 -1.5 Td (b) Tj ET", 2,
       u"72,100,#000000,1,\"Times-Roman\",\"a\"\r\n72,118,#000000,1,\"Times-Roman\",\"b\"\r\n"},
      // A line further down the page is one line break; a return far up is two.
      {"BT /F1 1 Tf 12 0 0 -12 72 100 Tm (a) Tj 0 -1.2 Td (b) Tj 0 5 Td (c) Tj ET", 0, u"\r\n\r\na \r\nb \r\n\r\nc"},
  };
  for (auto& c : cases) EXPECT_EQ(PageText({c.content}, c.mode), c.text) << c.content;
}

// The quote operators show their string at the start of the next line, as T*
// and Tj do; the double quote sets its word and character spacing first.
TEST(DirectExtractor, QuoteOperatorsStartTheNextLine) {
  struct {
    const char* content;
    int mode;
    const char16_t* text;
  } cases[] = {
      // "ab" (Times 12) ends at 11.328 from the line start: the next string continues the word.
      {"BT /F1 12 Tf 14 TL 72 700 Td (first) Tj (ab) ' 11.328 0 Td (cd) Tj ET", 0, u"\r\n\r\nfirst\r\nabcd"},
      {"BT /F1 12 Tf 14 TL 72 700 Td (x) Tj 0 5 (word) \" ET", 0, u"\r\n\r\nx\r\nw o r d"},
      {"BT /F1 10 Tf 12 TL 1 0 0 1 72 700 Tm (a) Tj (b) ' ET", 2,
       u"72,700,#000000,10,\"Times-Roman\",\"a\"\r\n72,688,#000000,10,\"Times-Roman\",\"b\"\r\n"},
  };
  for (auto& c : cases) EXPECT_EQ(PageText({c.content}, c.mode), c.text) << c.content;
}

TEST(DirectExtractor, RecordLines) {
  struct {
    const char* content;
    const char16_t* text;
  } cases[] = {
      {"BT /F2 12 Tf 1 0 0 1 72 700.5 Tm (say \"hi\") Tj ET",
       u"72,700.5,#000000,12,\"Helvetica\",\"say \\\"hi\\\"\"\r\n"},
      {"0.5 0 0 rg BT /F1 10 Tf 1 0 0 1 0 0 Tm (a) Tj ET", u"0,0,#000080,10,\"Times-Roman\",\"a\"\r\n"},
      {"1 g BT /F1 10.25 Tf (a) Tj ET", u"0,0,#FFFFFF,10.25,\"Times-Roman\",\"a\"\r\n"},
      // A component far out of range saturates; the colour keeps the low 32 bits of the sum.
      {"9000000000000000000.5 0 0 rg BT /F1 10 Tf (a) Tj ET", u"0,0,#FFFFFFFF,10,\"Times-Roman\",\"a\"\r\n"},
      // At least six digits, more where the sum runs past them; below zero wraps.
      {"0.004 0 0 rg BT /F1 10 Tf (a) Tj ET", u"0,0,#000001,10,\"Times-Roman\",\"a\"\r\n"},
      {"0 0 1.5 rg BT /F1 10 Tf (a) Tj ET", u"0,0,#17E0000,10,\"Times-Roman\",\"a\"\r\n"},
      {"0 0 300 rg BT /F1 10 Tf (a) Tj ET", u"0,0,#2AD40000,10,\"Times-Roman\",\"a\"\r\n"},
      {"-1 0 0 rg BT /F1 10 Tf (a) Tj ET", u"0,0,#FFFFFF01,10,\"Times-Roman\",\"a\"\r\n"},
      // The text matrix scale: 2 0 0 2 sets it, a skewed matrix or "1.0" against "1" does not.
      {"BT /F1 10 Tf 2 0 0 2 50 700 Tm (A) Tj 10 0 Td (B) Tj ET",
       u"50,700,#000000,10,\"Times-Roman\",\"A\"\r\n70,700,#000000,10,\"Times-Roman\",\"B\"\r\n"},
      {"BT /F1 10 Tf 2 0.5 0 2 50 700 Tm (A) Tj 10 0 Td (B) Tj ET",
       u"50,700,#000000,10,\"Times-Roman\",\"A\"\r\n60,700,#000000,10,\"Times-Roman\",\"B\"\r\n"},
      {"BT /F1 10 Tf 1.0 0 0 1 0 0 Tm 10 0 Td (B) Tj ET", u"10,0,#000000,10,\"Times-Roman\",\"B\"\r\n"},
      // TJ records stand at the array's start; Type 3 widths count as thousandths as they stand.
      {"BT /F3 10 Tf [(A) -1000 (B)] TJ (A) Tj ET", u"0,0,#000000,10,\"\",\"A B\"\r\n30,0,#000000,10,\"\",\"A\"\r\n"},
  };
  for (auto& c : cases) EXPECT_EQ(PageText({c.content}, 2), c.text) << c.content;
}

TEST(DirectExtractor, RequestModes) {
  std::string content = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";
  EXPECT_EQ(PageText({content}, 1), PageText({content}, 0));
  EXPECT_EQ(PageText({content}, 9), u"");
  EXPECT_EQ(PageText({content}, -1), u"");
  // A space before each stream: an operator split between two streams at a token boundary still parses.
  EXPECT_EQ(PageText({"BT /F1 12 Tf (Hel", "lo) Tj (A) Tj ET"}), u"Hel loA");  // inside a token: joined by the space
  EXPECT_EQ(PageText({"BT /F1 12 Tf (Hello)", "Tj ET"}), u"Hello");
  // /Contents as one reference or as an array of that one stream: the same text.
  for (int mode : {0, 2}) EXPECT_EQ(PageText({content}, mode, false), PageText({content}, mode, true));
}

// A small content stream can ask for far more text than any page holds (each
// code here stands for 512 units): the text stops at its bound.
TEST(DirectExtractor, PageTextStopsAtItsBound) {
  test::TPdfBuilder b;
  int catalog = b.Reserve(), pages = b.Reserve(), page = b.Reserve();
  int toUnicode = b.AddStream("", "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <01> <" +
                                      std::string(4 * 512, 'A') + "> endbfchar endcmap");
  int font =
      b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " + std::to_string(toUnicode) + " 0 R >>");
  const size_t codes = kMaxPageTextUnits / 512 + 1000;
  int content = b.AddStream("", "BT /F1 9 Tf (" + std::string(codes, '\x01') + ") Tj (more) Tj ET", true);
  b.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources << /Font << /F1 " +
                  std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
  b.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + std::to_string(page) + " 0 R] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  b.Root = catalog;
  TEngine e;
  ASSERT_EQ(e.LoadBytes(b.Build(), u""), 1);
  std::u16string t;
  e.GetPageText(0, t);
  EXPECT_GE(t.size(), kMaxPageTextUnits - 2);
  EXPECT_LE(t.size(), kMaxPageTextUnits + 512);
  EXPECT_EQ(t.find(u"more"), std::u16string::npos);
  EXPECT_EQ(t.find_first_not_of(u'\uAAAA'), std::u16string::npos);
}

TEST(DirectExtractor, TwoDecimalText) {
  struct {
    double v;
    const char* text;
  } cases[] = {{12, "12"},   {3.5, "3.5"}, {0.25, "0.25"},      {-0.5, "-0.5"}, {100, "100"},
               {0.004, "0"}, {0.005, "0"}, {-12.375, "-12.38"}, {0.125, "0.12"}};
  for (auto& c : cases) EXPECT_EQ(TwoDecimalText(c.v), c.text) << c.v;
}

// The finishing steps as repeated first-occurrence edits (the plain form of the one-pass code), for comparison.
std::u16string FinishByRepeatedEdits(std::u16string t) {
  for (size_t p; (p = t.find(u"\r\n \r\n")) != std::u16string::npos;) t.erase(p, 3);
  for (size_t p; (p = t.find(u"\r\n\r\n\r\n")) != std::u16string::npos;) t.erase(p, 4);
  for (char16_t& c : t)
    if (c == 0) c = u' ';
  size_t a = t.find_first_not_of(u' ');
  if (a == std::u16string::npos) return u"";
  return t.substr(a, t.find_last_not_of(u' ') - a + 1);
}

TEST(DirectExtractor, FinishingMatchesTheRepeatedEdits) {
  const char16_t alphabet[] = {u'\r', u'\n', u' ', u'a', 0};
  uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (int round = 0; round < 40000; ++round) {
    std::u16string t;
    // Short texts of the pattern characters, then longer ones with runs of
    // letters (read several units at a time) and U+0000 anywhere.
    const bool longer = round >= 20000;
    size_t len = next() % (longer ? 80 : 24);
    for (size_t i = 0; i < len; ++i) {
      const uint32_t k = next();
      if (longer && k % 3 == 0)
        t.append(k / 3 % 21, u'a');
      else
        t += alphabet[longer ? k % 5 : k & 3];
    }
    if (round % 7 == 0) t += std::u16string(1, alphabet[4]);
    std::u16string fast = t;
    FinishExtractedText(fast);
    ASSERT_EQ(fast, FinishByRepeatedEdits(t)) << round;
  }
}

}  // namespace
}  // namespace pagelore

namespace pagelore {
namespace {

// A page (MediaBox 612 x 792) for the page as drawn: /F1 Helvetica, /C
// Courier (a wide space), /B Helvetica drawing a bullet at byte 32, /J a
// composite font reading codes 1 to 3 as 日本語; /Small a form at 10 % whose
// words are each placed by a cm, /Low a form shifted far below the page;
// /Lig a property list whose /ActualText is "fi".
std::string DrawnPage(const std::string& Content, const std::string& MediaBox = "[0 0 612 792]",
                      const std::string& PageExtra = "") {
  test::TPdfBuilder b;
  const int f1 = test::AddHelvetica(b);
  const int courier = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  const int bullet = b.Add(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [32 /bullet] >> >>");
  const int toUnicode =
      b.AddStream("",
                  "1 begincodespacerange <0000> <FFFF> endcodespacerange 3 beginbfchar <0001> <65E5> <0002> <672C> "
                  "<0003> <8A9E> endbfchar");
  const int cid = b.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Mincho /DW 1000 >>");
  const int cjk = b.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /Identity-H /ToUnicode " +
                        test::Ref(toUnicode) + " /DescendantFonts [" + test::Ref(cid) + "] >>");
  const std::string fonts = "/Font << /F1 " + test::Ref(f1) + " >>";
  const int small =
      b.AddStream("/Subtype /Form /BBox [0 0 5000 200] /Matrix [0.1 0 0 0.1 0 0] /Resources << " + fonts + " >>",
                  "q 1 0 0 1 0 0 cm BT /F1 120 Tf (Orange) Tj ET Q q 1 0 0 1 500 0 cm BT /F1 120 Tf (Demo) Tj ET Q "
                  "q 1 0 0 1 860 0 cm BT /F1 120 Tf (Inc.) Tj ET Q");
  const int low =
      b.AddStream("/Subtype /Form /BBox [0 0 612 792] /Matrix [1 0 0 1 0 -1000] /Resources << " + fonts + " >>",
                  "BT /F1 12 Tf 72 700 Td (Words of a form drawn below the page) Tj ET");
  return test::OnePage(b, {Content},
                       "/Font << /F1 " + test::Ref(f1) + " /C " + test::Ref(courier) + " /B " + test::Ref(bullet) +
                           " /J " + test::Ref(cjk) + " >> /XObject << /Small " + test::Ref(small) + " /Low " +
                           test::Ref(low) + " >> /Properties << /Lig << /ActualText (fi) >> >>",
                       PageExtra, MediaBox);
}

// The glyphs of "Name: ALENA" (Helvetica, 12 pt as drawn), each placed on
// its own: Place gives the operators that put a glyph at x (page space).
std::string GlyphByGlyph(const std::function<std::string(double, const std::string&)>& Place) {
  const std::pair<char, double> glyphs[] = {{'N', 722}, {'a', 556}, {'m', 833}, {'e', 556}, {':', 278}, {' ', 278},
                                            {'A', 667}, {'L', 556}, {'E', 667}, {'N', 722}, {'A', 667}};
  std::string content;
  double x = 72;
  for (auto [ch, width] : glyphs) {
    if (ch != ' ') content += Place(x, std::string(1, ch)) + "\n";
    x += width * 12 / 1000;
  }
  return content;
}

// Mode 0 measures gaps and line breaks on the page as drawn, relative to
// the size as drawn; where text space and the page agree nothing moves.
TEST(DirectExtractor, ThePageAsDrawn) {
  auto twips = [](double x) { return std::to_string(x * 20); };
  struct {
    std::string content;
    const char16_t* text;
  } cases[] = {
      // One Tj per glyph under a scaled, flipped matrix (units of 1/20 pt, y down):
      // each glyph by its own text matrix, by its own cm, by a move of its own.
      {"0.05 0 0 -0.05 0 792 cm " + GlyphByGlyph([&](double x, const std::string& g) {
         return "BT /F1 240 Tf 1 0 0 -1 " + twips(x) + " 1440 Tm (" + g + ") Tj ET";
       }),
       u"\r\n\r\nName: ALENA"},
      {GlyphByGlyph([&](double x, const std::string& g) {
         return "q 0.05 0 0 -0.05 " + std::to_string(x) + " 720 cm BT /F1 240 Tf 1 0 0 -1 0 0 Tm (" + g + ") Tj ET Q";
       }),
       u"\r\n\r\nName: ALENA"},
      {"0.05 0 0 -0.05 0 792 cm BT /F1 240 Tf 1 0 0 -1 1440 1440 Tm " +
           GlyphByGlyph([last = 72.0](double x, const std::string& g) mutable {
             std::string move = std::to_string((x - last) * 20) + " 0 Td (" + g + ") Tj";
             last = x;
             return move;
           }) +
           "ET",
       u"\r\n\r\nName: ALENA"},
      // A form drawn at 10 % whose words are each placed by a cm.
      {"q 1 0 0 1 72 700 cm /Small Do Q", u"Orange Demo Inc."},
      // TJ adjustments of more than 0.15 em part words even in a face whose space is wide.
      {"BT /C 9 Tf 72 700 Td [(Two) -160 (years) -200 (after) -150 (a)] TJ ET", u"\r\n\r\nTwo years aftera"},
      // Word spacing after a byte 32 that the font draws as a visible glyph.
      {"BT /B 10 Tf 72 700 Td 50 Tw (Name Zima) Tj 0 Tw ( No gap) Tj ET", u"\r\n\r\nName\u2022 Zima\u2022No\u2022gap"},
      // CJK runs that touch join, whichever operator places them.
      {"BT /J 12 Tf 72 700 Td <00010002> Tj 24 0 TD <0003> Tj 1 0 0 1 72 600 Tm <0001> Tj 1 0 0 1 84 600 Tm <0002> Tj "
       "ET",
       u"\r\n\r\n日本語 \r\n\r\n日本"},
      // A move back into the last text is an overlap (a logo's letters kerned together).
      {"BT /F1 12 Tf 1 0 0 1 72 700 Tm (L) Tj 1 0 0 1 76 702 Tm (A) Tj 1 0 0 1 82 700 Tm (TEX) Tj ET",
       u"\r\n\r\nLATEX"},
  };
  for (auto& c : cases) EXPECT_EQ(test::PageText(DrawnPage(c.content), 0), c.text) << c.content;
}

// Text wholly outside the visible box is not written, in any mode: a form
// shifted below the page, a word far right of it. Text partly inside, and a
// last digit just past the edge of a small box (within its own size), stays.
TEST(DirectExtractor, TextOffThePage) {
  struct {
    std::string content;
    const char* box;
    const char16_t* text;
    const char* extra = "";
  } cases[] = {
      {"BT /F1 12 Tf 72 700 Td (Kept) Tj ET /Low Do", "[0 0 612 792]", u"Kept"},
      {"BT /F1 12 Tf 1 0 0 1 590 700 Tm (Partly) Tj 1 0 0 1 700 700 Tm (Beyond) Tj ET", "[0 0 612 792]", u"Partly"},
      {"BT /F1 10 Tf 1 0 0 1 150 100 Tm (28.11.201) Tj 1 0 0 1 209 100 Tm (6) Tj ET", "[0 0 200 200]", u"28.11.201 6"},
      // The crop box inside the media box is what a viewer shows.
      {"BT /F1 10 Tf 1 0 0 1 20 100 Tm (Cropped) Tj 1 0 0 1 150 100 Tm (Shown) Tj ET", "[0 0 300 200]", u"Shown",
       "/CropBox [100 0 300 200]"},
  };
  for (auto& c : cases) {
    const std::string pdf = DrawnPage(c.content, c.box, c.extra);
    std::u16string mode0 = test::PageText(pdf, 0);
    mode0.erase(0, mode0.find_first_not_of(u"\r\n"));
    EXPECT_EQ(mode0, c.text) << c.content;
    EXPECT_EQ(SortedWords(test::PageText(pdf, 8)), SortedWords(c.text)) << c.content;
    EXPECT_EQ(SortedWords(test::PageText(pdf, 2)).size(), SortedWords(test::PageText(pdf, 3)).size()) << c.content;
  }
}

// A span's /ActualText stands for the glyphs inside it in every mode: a
// ligature's glyph (code 1 here reads as nothing useful) gives "fi".
TEST(DirectExtractor, ActualTextStandsForTheSpansGlyphs) {
  struct {
    std::string content;
    const char16_t* text;
  } cases[] = {
      {"BT /F1 12 Tf 72 700 Td (a) Tj /Span << /ActualText (fi) >> BDC (\\001) Tj EMC (x) Tj ET", u"afix"},
      {"BT /F1 12 Tf 72 700 Td (a) Tj /Span /Lig BDC [(\\001) -500 (\\002)] TJ EMC (x) Tj ET", u"afix"},
      // A span with a dictionary that holds brackets and a nested span inside: the outer text alone.
      {"BT /F1 12 Tf 72 700 Td /Span << /ActualText (f\\)i) /Alt [1 2] >> BDC /Span /Lig BDC (\\001\\002) Tj EMC EMC "
       "ET",
       u"f)i"},
      // A span that shows nothing writes nothing.
      {"BT /F1 12 Tf 72 700 Td (a) Tj /Span /Lig BDC EMC (b) Tj ET", u"ab"},
  };
  for (auto& c : cases) {
    const std::string pdf = DrawnPage(c.content);
    std::u16string mode0 = test::PageText(pdf, 0);
    mode0.erase(0, mode0.find_first_not_of(u"\r\n"));
    EXPECT_EQ(mode0, c.text) << c.content;
    std::u16string mode8 = test::PageText(pdf, 8);
    EXPECT_EQ(mode8.substr(0, mode8.find(u'\r')), c.text) << c.content;
  }
  EXPECT_EQ(test::PageText(DrawnPage("BT /F1 12 Tf 72 700 Td /Span /Lig BDC (\\001) Tj EMC ET"), 2),
            u"72,700,#000000,12,\"Helvetica\",\"fi\"\r\n");
}

}  // namespace
}  // namespace pagelore

namespace pagelore {
namespace {

// Pages a browser printed (tests/text/fixtures): glyphs placed one by one
// under scaled and flipped matrices, a block at 10 %, rotated text, and
// ligatures and CJK characters given by /ActualText. Mode 0 reads them as
// the better of the two peers does, ligatures and all.
TEST(DirectExtractor, PagesABrowserPrinted) {
  const std::filesystem::path dir = std::filesystem::path(PAGELORE_SOURCE_DIR) / "tests" / "text" / "fixtures";
  for (const char* name : {"browser_print_spacing", "browser_print_scaled_cjk"}) {
    const std::string pdf = test::ReadFileText(dir / (std::string(name) + ".pdf"));
    ASSERT_FALSE(pdf.empty()) << name;
    const std::string text = Utf16ToUtf8(test::PageText(pdf, 0));
    double best = 0;
    for (const char* peer : {".pdftotext-raw.txt", ".mutool.txt"}) {
      int ours = 0, theirs = 0;
      best =
          std::max(best, test::WordOverlapF1(text, test::ReadFileText(dir / (name + std::string(peer))), ours, theirs));
    }
    EXPECT_GE(best, 0.95) << name << "\n" << text;
    for (const char* glyph : {"\xEF\xAC\x81", "\xEF\xAC\x80", "\xE2\xBD\x87"})  // the fi and ff ligatures, a radical
      EXPECT_EQ(text.find(glyph), std::string::npos) << name << "\n" << text;
  }
}

}  // namespace
}  // namespace pagelore
