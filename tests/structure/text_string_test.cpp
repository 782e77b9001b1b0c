#include <gtest/gtest.h>

#include "structure/text_string.h"

namespace pagelore {
namespace {

using namespace std::string_literals;

TEST(TextString, Decoding) {
  struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"\xFE\xFF\x00H\x00i"s, u"Hi"},
      {"\xFF\xFEH\x00i\x00"s, u"Hi"},
      {"Hi", u"Hi"},
      {"\xFE\xFF\xD8\x3D\xDE\x00", u"\U0001F600"},
      {std::string("\xFE\xFF\xD8\x3D\x00\x41", 6), u"\uFFFD"},  // the unit after a lone high surrogate is consumed
      {std::string("\xFE\xFF\x00\x41\x00", 5), std::u16string(u"A\0", 2)},  // odd count: a zero byte completes it
      {"\xFE\xFF\xDC\x00", u"\uFFFD"},                                       // a lone low surrogate
      {"\xFE\xFF\xD8\x3D", u"\uFFFD"},                                       // a high surrogate last
      {"\xFE\xFF\xFD\xD0\xFF\xFE", u"\uFFFD\uFFFD"},                         // noncharacters
      {"\xFE\xFF\xFE\xFF\xFE\xFF\x00\x41\xFE\xFF"s, u"A\uFEFF"},              // leading marks dropped, later kept
      {"\xFF\xFE\x41\x00\x42"s, u"A"},                                        // little-endian: odd byte dropped
      {"\x80\x9F\xA0\x18", u"\u2022\uFFFD\u20AC\u02D8"},                     // PDFDocEncoding
      {"", u""},
  };
  for (auto& c : cases) EXPECT_EQ(DecodeTextString(c.bytes), c.text);
}

TEST(TextString, EncodingForInformationEntries) {
  EXPECT_EQ(EncodeTextString(u"Pagelore 0.1"), "Pagelore 0.1");
  EXPECT_EQ(DecodeTextString(EncodeTextString(u"caf\u00E9 \u2022")), u"caf\u00E9 \u2022");
  std::string wide = EncodeTextString(u"\u65E5\u672C");
  EXPECT_EQ(wide, "\xFE\xFF\x65\xE5\x67\x2C");
}

}  // namespace
}  // namespace pagelore
