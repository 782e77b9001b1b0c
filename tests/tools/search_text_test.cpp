// The search form of the reading modes: ligatures as their letters, no
// spaces at line ends; --exact and the record modes keep the library's text.
#include "search_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "output.h"
#include "platform/unicode.h"
#include "support/pdf_builder.h"
#include "tools/cli_run.h"

namespace pagelore {
namespace {

TEST(SearchText, LigaturesAndLineEndSpaces) {
  const struct {
    std::u16string In, Out;
  } cases[] = {
      {u"\uFB01lled \uFB02oor", u"filled floor"},
      {u"\uFB00\uFB01\uFB02\uFB03\uFB04\uFB05\uFB06", u"fffiflffifflstst"},
      {u"e\uFB03cient  \r\nnext \nlast  ", u"efficient\r\nnext\nlast"},
      {u"   \r\n \r\n", u"\r\n\r\n"},
      {u"  inner  spaces stay", u"  inner  spaces stay"},
      {u"\uFB01 \r\n\uFB00", u"fi\r\nff"},
      {u"\uFB07 \u00A0\t", u"\uFB07 \u00A0\t"},  // neighbours of the range, and other blanks, stay
      {u"a \f \r\nb\f c", u"a\r\nb\f c"},        // form feeds are written as spaces
      {u"", u""},
      {u"\U0001F1EE\U0001F1E9 ", u"\U0001F1EE\U0001F1E9"},
  };
  for (const auto& c : cases) {
    std::u16string t = c.In;
    cli::MakeSearchText(t);
    EXPECT_EQ(t, c.Out) << Utf16ToUtf8(c.In);
  }
}

// Eight units at a time on the way: random texts against the plain rule, one unit at a time.
TEST(SearchText, AgreesWithTheRuleOnRandomTexts) {
  const char16_t alphabet[] = {u'a',   u' ',   u' ',   u'\r',  u'\n', u'\t', u'\f',
                               0xFB01, 0xFB03, 0xFB06, 0xFB07, 0x1F,  0x20AC};
  auto rule = [](const std::u16string& In) {
    static const std::u16string letters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};
    std::u16string out;
    for (char16_t c : In) {
      if (c == u'\r' || c == u'\n')
        while (!out.empty() && (out.back() == u' ' || out.back() == u'\f')) out.pop_back();
      if (c >= 0xFB00 && c <= 0xFB06)
        out += letters[c - 0xFB00];
      else
        out += c;
    }
    while (!out.empty() && (out.back() == u' ' || out.back() == u'\f')) out.pop_back();
    return out;
  };
  uint32_t seed = 26;
  for (int round = 0; round < 5000; ++round) {
    std::u16string text;
    const size_t length = (seed = seed * 1103515245 + 12345) >> 16 & 63;
    for (size_t i = 0; i < length; ++i)
      text += alphabet[((seed = seed * 1103515245 + 12345) >> 16) % std::size(alphabet)];
    std::u16string made = text;
    cli::MakeSearchText(made);
    ASSERT_EQ(made, rule(text)) << Utf16ToUtf8(text);
  }
}

// The search form made while converting to UTF-8, in pieces of any size, is
// the search form converted: spaces held back across piece ends, CR LF pairs,
// surrogate pairs and ligatures split by them, both line ends.
TEST(SearchText, MadeWhileConvertedIsTheFormConverted) {
  const char16_t alphabet[] = {u'a',   u' ', u' ',   u' ', u'\r',  u'\n',  u'\f',  u'\t', 0xFB00, 0xFB03, 0xFB06,
                               0xFB07, 0x1F, 0x20AC, 0xE9, 0xD83D, 0xDE00, 0xDC00, 0x7F,  0x80,   0,      0xFFFF};
  uint32_t seed = 27;
  auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (int round = 0; round < 4000; ++round) {
    std::u16string text;
    // Long plain stretches now and then, for the sixteen-unit steps.
    const size_t length = next() % 3 == 0 ? next() % 400 : next() & 31;
    for (size_t i = 0; i < length; ++i)
      text += next() % 4 == 0 ? alphabet[next() % std::size(alphabet)] : static_cast<char16_t>(u'b' + next() % 3);
    std::u16string form = text;
    cli::MakeSearchText(form);
    for (cli::TEol eol : {cli::TEol::Unix, cli::TEol::Dos}) {
      std::string expected = cli::Utf8WithEol(form, eol);
      std::replace(expected.begin(), expected.end(), '\f', ' ');
      for (size_t piece : {size_t(4), size_t(5), size_t(7), size_t(16), size_t(50), size_t(64) << 10})
        ASSERT_EQ(cli::SearchUtf8WithEol(text, eol, piece), expected)
            << Utf16ToUtf8(text) << " in pieces of " << piece << (eol == cli::TEol::Unix ? ", LF" : ", CR LF");
    }
  }
}

TEST(SearchText, ReadingModesOfTheToolAndExact) {
  // Codes 1 to 3 drawn as the fi, fl and ffi glyphs, which the ToUnicode map
  // gives as the ligature characters; each line ends in a space.
  test::TPdfBuilder b;
  int pages = b.Reserve();
  int map = b.AddStream("",
                        "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <01> <03> "
                        "<FB01> endbfrange endcmap");
  int font = b.Add(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding /BaseEncoding "
      "/WinAnsiEncoding /Differences [1 /fi /fl /ffi] >> /ToUnicode " +
      std::to_string(map) + " 0 R >>");
  int content = b.AddStream("", "BT /F1 12 Tf 72 700 Td (\\001lled \\002ow ) Tj 0 -14 Td (o\\003ce ) Tj ET");
  int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                   " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
                   " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
  b.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + std::to_string(page) + " 0 R] >>");
  b.Root = b.Add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  test::TTempFile doc(b.Build());
  const std::string name = " --nopgbrk " + test::ShellQuoted(doc.Path());
  auto run = [&](const std::string& Args) { return test::RunCli("text " + Args + name).Out; };
  const std::string fi = "\xEF\xAC\x81", fl = "\xEF\xAC\x82", ffi = "\xEF\xAC\x83";
  for (const char* mode : {"--mode 0", "--mode 1", "--layout", "--plain"}) {
    SCOPED_TRACE(mode);
    const std::string exact = run(std::string(mode) + " --exact");
    const std::string search = run(mode);
    EXPECT_NE(exact.find(fi + "lled " + fl + "ow"), std::string::npos) << exact;
    EXPECT_NE(search.find("filled flow\n"), std::string::npos) << search;
    EXPECT_NE(search.find("office"), std::string::npos) << search;
    EXPECT_EQ(search.find(fi), std::string::npos);
    EXPECT_EQ(search.find(" \n"), std::string::npos) << search;
  }
  EXPECT_NE(run("--mode 0 --exact").find(fl + "ow \no" + ffi + "ce"), std::string::npos);
  // The records keep the library's text, with or without --exact.
  for (const char* mode : {"--records", "--blocks", "--mode 5", "--json --plain"}) {
    const std::string records = run(mode);
    EXPECT_NE(records.find(fi + "lled"), std::string::npos) << mode << "\n" << records;
    EXPECT_EQ(records, run(std::string(mode) + " --exact")) << mode;
  }
}

}  // namespace
}  // namespace pagelore
