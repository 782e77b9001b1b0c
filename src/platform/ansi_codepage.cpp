// Windows-1252, the ANSI code page this layer assumes off Windows.
#include "platform/ansi_codepage.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore::platform {

namespace {
// 0x80..0x9F; the five bytes Windows-1252 leaves undefined keep their own value.
constexpr std::array<uint16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

char16_t Cp1252ToUnicode(uint8_t Byte) {
  if (Byte >= 0x80 && Byte < 0xA0) return static_cast<char16_t>(kHigh[Byte - 0x80]);
  return Byte;
}

int UnicodeToCp1252(char16_t Ch) {
  if (Ch < 0x80 || (Ch >= 0xA0 && Ch <= 0xFF)) return Ch;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == Ch) return 0x80 + i;
  return -1;
}

std::string Cp1252FromWide(std::u16string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    char16_t c = Text[i];
    // A surrogate pair is one character and one replacement byte.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) ++i;
    int b = UnicodeToCp1252(c);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::u16string Cp1252ToWide(std::string_view Bytes) {
  std::u16string out;
  out.reserve(Bytes.size());
  for (char c : Bytes) out += Cp1252ToUnicode(static_cast<uint8_t>(c));
  return out;
}

}  // namespace pagelore::platform
