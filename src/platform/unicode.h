// UTF-8 <-> UTF-16 conversions (lone surrogates become U+FFFD on the way out).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore {

// Writes at Out the UTF-8 bytes of U, a unit of at least 0x80 just read from
// Text (At is past it): a high surrogate before a low one takes both (At moves
// past the pair), any other surrogate is U+FFFD. At most four bytes; returns
// their end. Inline: the converters call it per unit.
inline char* PutUtf8(char* Out, uint32_t U, std::u16string_view Text, size_t& At) {
  if (U >= 0xD800 && U <= 0xDBFF && At < Text.size() && Text[At] >= 0xDC00 && Text[At] <= 0xDFFF) {
    U = 0x10000 + ((U - 0xD800) << 10) + (Text[At] - 0xDC00u);
    ++At;
  } else if (U >= 0xD800 && U <= 0xDFFF) {
    U = 0xFFFD;
  }
  if (U < 0x800) {
    Out[0] = static_cast<char>(0xC0 | U >> 6);
    Out[1] = static_cast<char>(0x80 | (U & 0x3F));
    return Out + 2;
  }
  if (U < 0x10000) {
    Out[0] = static_cast<char>(0xE0 | U >> 12);
    Out[1] = static_cast<char>(0x80 | (U >> 6 & 0x3F));
    Out[2] = static_cast<char>(0x80 | (U & 0x3F));
    return Out + 3;
  }
  Out[0] = static_cast<char>(0xF0 | U >> 18);
  Out[1] = static_cast<char>(0x80 | (U >> 12 & 0x3F));
  Out[2] = static_cast<char>(0x80 | (U >> 6 & 0x3F));
  Out[3] = static_cast<char>(0x80 | (U & 0x3F));
  return Out + 4;
}

std::string Utf16ToUtf8(std::u16string_view Text);
std::u16string Utf8ToUtf16(std::string_view Text);

}  // namespace pagelore
