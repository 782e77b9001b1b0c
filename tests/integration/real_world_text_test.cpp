// Text from files as writers in the wild make them, through the engine in
// every mode: maps and names that are not quite by the book, damaged
// structure, fields without appearances. Each table holds small built
// fixtures of one kind of file.
#include <gtest/gtest.h>

#include "platform/unicode.h"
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
  struct {
    std::string what, pdf;
    std::u16string text;
  } cases[] = {
      {"a map without a codespace", IdentityFontPage(noCodespace, "<00410042>"), u"Hi"},
      {"a range of pairs steps the low unit", IdentityFontPage(pairs, "<004300440045>"),
       u"\U0001D465\U0001D466\U0001D467"},
      {"a character beyond U+FFFF", IdentityFontPage(pairs, "<00460046>"), u"\U00020BB7\U00020BB7"},
      {"a simple font's codes beyond U+FFFF", SimpleFontPage(simple, "(ABC)"), u"\U00020BB7\U0001D465\U0001D466"},
  };
  for (const auto& c : cases) ExpectInEveryMode(c.pdf, c.text, c.what);
}

}  // namespace
}  // namespace pagelore
