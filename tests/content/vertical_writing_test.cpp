// Vertical writing on built pages: columns advance down the page by the
// font's vertical metrics, every box stays on the page, and the layout reads
// the columns right to left.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/unicode.h"
#include "support/positional_pages.h"

namespace pagelore {
namespace {

using test::PageText;
using test::Ref;

// A page whose /V1 writes top to bottom (Identity-V): codes 1 to 4 show
// 日, 本, 語 and 。 by ToUnicode. CIDEntries go into the CID font (/W2,
// /DW2); /H1 is Helvetica for a horizontal title.
std::string VerticalPage(const std::string& Content, const std::string& CIDEntries = "",
                         const std::string& Encoding = "/Identity-V") {
  test::TPdfBuilder b;
  int fd = b.Add(
      "<< /Type /FontDescriptor /FontName /KozMinPro-Regular /Flags 4 /FontBBox [0 -120 1000 880] /Ascent 880 "
      "/Descent -120 /CapHeight 700 /ItalicAngle 0 /StemV 80 >>");
  int cid = b.Add(
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPro-Regular /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Japan1) /Supplement 2 >> /FontDescriptor " +
      Ref(fd) + " /DW 1000 " + CIDEntries + " >>");
  int tu = b.AddStream("",
                       "1 begincodespacerange <0000> <FFFF> endcodespacerange 4 beginbfchar <0001> <65E5> "
                       "<0002> <672C> <0003> <8A9E> <0004> <3002> endbfchar");
  std::string encoding = Encoding;
  if (encoding == "embedded")  // a CMap of its own that says it writes vertically
    encoding = Ref(b.AddStream("/Type /CMap /CMapName /Custom",
                               "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Custom def "
                               "/WMode 1 def 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange "
                               "<0000> <FFFF> 0 endcidrange endcmap end end"));
  int type0 = b.Add("<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPro-Regular /Encoding " + encoding +
                    " /DescendantFonts [" + Ref(cid) + "] /ToUnicode " + Ref(tu) + " >>");
  int h1 = test::AddHelvetica(b);
  return test::OnePage(b, {Content}, "/Font << /V1 " + Ref(type0) + " /H1 " + Ref(h1) + " >>");
}

// The corners and text of each record of a mode 3 text (and the widths lines
// of mode 5), one line each.
std::string Corners(const std::u16string& Records) {
  std::string out, s = Utf16ToUtf8(Records);
  for (size_t pos = 0; pos < s.size();) {
    size_t end = s.find("\r\n", pos);
    std::string line = s.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty() || line[0] != '"') {  // a widths line
      out += line + "\n";
      continue;
    }
    size_t from = line.find(',', line.find(',', line.find("\",") + 2) + 1) + 1;  // past font, colour and size
    out += line.substr(from) + "\n";
  }
  return out;
}

TEST(VerticalWriting, ColumnsRunDownThePage) {
  struct {
    const char* what;
    std::string content, cidEntries;
    int mode;
    std::string expected;
  } cases[] = {
      // One em wide around the pen, one em down per glyph (the default 880 / -1000).
      {"default metrics", "BT /V1 20 Tf 1 0 0 1 500 700 Tm <000100020003> Tj ET", "", 3,
       "490,700,490,640,510,640,510,700,\"日本語\"\n"},
      {"widths down the column", "BT /V1 20 Tf 1 0 0 1 500 700 Tm <000100020003> Tj ET", "", 5,
       "490,700,490,640,510,640,510,700,\"日本語\"\n20,20,20\n"},
      // /DW2 gives every CID its displacement, /W2 single CIDs theirs.
      {"DW2", "BT /V1 20 Tf 1 0 0 1 500 700 Tm <00010002> Tj ET", "/DW2 [880 -800]", 3,
       "490,700,490,668,510,668,510,700,\"日本\"\n"},
      {"W2 list", "BT /V1 20 Tf 1 0 0 1 500 700 Tm <000100020003> Tj ET", "/W2 [2 [-500 500 880]]", 5,
       "490,700,490,650,510,650,510,700,\"日本語\"\n20,10,20\n"},
      {"W2 range", "BT /V1 20 Tf 1 0 0 1 500 700 Tm <000100020003> Tj ET", "/W2 [1 2 -250 500 880]", 5,
       "490,700,490,670,510,670,510,700,\"日本語\"\n5,5,20\n"},
      // The next string starts below the last one and continues its column.
      {"strings follow down", "BT /V1 20 Tf 1 0 0 1 500 700 Tm <0001> Tj <0002> Tj ET", "", 3,
       "490,700,490,660,510,660,510,700,\"日本\"\n"},
      // A positive adjustment moves further down: a gap of half an em is a space.
      {"adjustment", "BT /V1 20 Tf 1 0 0 1 500 700 Tm [<0001> 500 <0002>] TJ ET", "", 3,
       "490,700,490,650,510,650,510,700,\"日 本\"\n"},
      // A column never joins a horizontal line that ends where it starts.
      {"apart from lines", "BT /H1 20 Tf 1 0 0 1 450 700 Tm (A) Tj /V1 20 Tf 1 0 0 1 480 700 Tm <0001> Tj ET", "", 8,
       "A\n日\n"},
  };
  for (auto& c : cases) {
    std::u16string t = PageText(VerticalPage(c.content, c.cidEntries), c.mode);
    std::string got = c.mode == 8 ? Utf16ToUtf8(t) : Corners(t);
    if (c.mode == 8) got.erase(std::remove(got.begin(), got.end(), '\r'), got.end());
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // Any -V CMap writes vertically, and so does a CMap whose data says /WMode 1:
  // an embedded one, or the predefined plain V of Japanese files.
  for (const char* encoding : {"/UniJIS-UCS2-V", "embedded", "/V"}) {
    std::u16string t = PageText(VerticalPage("BT /V1 20 Tf 1 0 0 1 500 700 Tm <00010002> Tj ET", "", encoding), 3);
    EXPECT_NE(t.find(u",490,700,490,660,"), std::u16string::npos) << encoding << " " << Utf16ToUtf8(t);
  }
  for (const char* encoding : {"/Identity-H", "/H"}) {
    std::u16string across = PageText(VerticalPage("BT /V1 20 Tf 1 0 0 1 500 700 Tm <00010002> Tj ET", "", encoding), 3);
    EXPECT_NE(across.find(u",500,697.6,540,697.6,"), std::u16string::npos) << encoding << " " << Utf16ToUtf8(across);
  }
}

TEST(VerticalWriting, LayoutReadsColumnsRightToLeft) {
  // Shown left column first, under a horizontal title. The columns of a band
  // (they overlap from top to bottom) come right to left, each a line that
  // starts as far in as the column starts down the page.
  std::string pdf = VerticalPage(
      "BT /H1 10 Tf 1 0 0 1 72 760 Tm (Title) Tj ET "
      "BT /V1 20 Tf 1 0 0 1 440 700 Tm <00030004> Tj ET "
      "BT /V1 20 Tf 1 0 0 1 500 700 Tm <00010002> Tj ET "
      "BT /V1 20 Tf 1 0 0 1 470 680 Tm <0003> Tj ET");
  auto line = [](int Indent, const std::u16string& Text) {
    return std::u16string(size_t(Indent), u' ') + Text + u"\r\n";
  };
  std::u16string expected = u"\r\n" + line(15, u"Title");
  for (int i = 0; i < 7; ++i) expected += u"\r\n";
  expected += line(19, u"日本") + line(23, u"語") + line(19, u"語。");
  std::u16string grid = PageText(pdf, 7);
  EXPECT_EQ(grid, expected) << Utf16ToUtf8(grid);
  // A column further down, apart from the band, follows it as a band of its own.
  std::u16string later = PageText(VerticalPage("BT /V1 20 Tf 1 0 0 1 500 700 Tm <0001> Tj ET "
                                               "BT /V1 20 Tf 1 0 0 1 470 600 Tm <0002> Tj ET "
                                               "BT /V1 20 Tf 1 0 0 1 440 700 Tm <0003> Tj ET"),
                                  7);
  EXPECT_LT(later.find(u"日"), later.find(u"語"));
  EXPECT_LT(later.find(u"語"), later.find(u"本"));
}

}  // namespace
}  // namespace pagelore
