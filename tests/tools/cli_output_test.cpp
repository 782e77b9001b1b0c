// The tool's text output: UTF-16 converted to UTF-8 a piece at a time gives
// the bytes of a conversion of the whole text, wherever a line end, a
// surrogate pair or a form feed falls against the pieces.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "output.h"
#include "platform/unicode.h"

namespace pagelore {
namespace {

using cli::TEol;
using cli::TOutput;

// The whole text at once, then its CR LF pairs as Eol asks.
std::string WholeConversion(std::u16string Text, TEol Eol, bool FormFeedsAsSpaces) {
  if (FormFeedsAsSpaces)
    for (char16_t& c : Text)
      if (c == u'\f') c = u' ';
  const std::string bytes = Utf16ToUtf8(Text);
  if (Eol == TEol::Dos) return bytes;
  std::string r;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) r += bytes[i];
  return r;
}

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(CliOutput, PiecewiseUtf8IsTheWholeConversion) {
  // A name of its own: two suites may run at once on one machine.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("pagelore_cli_output_test_" + std::to_string(std::random_device{}()) + ".txt");
  // A piece holds about 21,845 units (64 KiB, three bytes a unit): the cases
  // sit on both sides of the first and second boundary, and at the text's end.
  // Units that pack to a byte of their own kind: past ASCII (0x80, 0xFF, 0x100, 0x8000 and up) and NUL.
  const std::u16string cases[] = {
      u"\r\n", u"\U0001F600", u"\xD83D", u"\xDE00", u"\f",     u"\u00E9\u65E5", u"\r",
      u"\n",   u"\u0080",     u"\u00FF", u"\u0100", u"\u8000", u"\uFFFF",       std::u16string(1, u'\0')};
  const size_t starts[] = {0, 21835, 43680};
  for (const std::u16string& c : cases)
    for (size_t start : starts)
      for (size_t at = start; at < start + 20; ++at)
        for (TEol eol : {TEol::Unix, TEol::Dos})
          for (bool formFeeds : {false, true}) {
            std::u16string text(at, u'a');
            // Some multi-byte text before it, so the pieces do not end on a round unit count.
            for (size_t k = 0; k < at; k += 97) text[k] = u'\u00FC';
            text += c;
            if (at % 2) text += u"tail";
            std::string last;
            {
              TOutput out;
              ASSERT_TRUE(out.Open(path.string()));
              const char l = out.WriteUtf8(text, eol, formFeeds);
              last.assign(1, l);
              ASSERT_TRUE(out.Finish());
            }
            const std::string expected = WholeConversion(text, eol, formFeeds);
            const std::string written = ReadFile(path);
            ASSERT_EQ(written, expected) << "case " << Utf16ToUtf8(c) << " at " << at;
            ASSERT_EQ(last[0], expected.back());
          }
  std::filesystem::remove(path);
  // Nothing to write: no byte, and 0 for the last one.
  TOutput out;
  ASSERT_TRUE(out.Open(path.string()));
  EXPECT_EQ(out.WriteUtf8(u"", TEol::Unix), 0);
  ASSERT_TRUE(out.Finish());
  EXPECT_EQ(ReadFile(path), "");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace pagelore
