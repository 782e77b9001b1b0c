#include "platform/unicode.h"

#include <cstdint>

namespace pagelore {

std::string Utf16ToUtf8(std::u16string_view Text) {
  // At most three bytes per unit (a surrogate pair, two units, gives four).
  std::string out(Text.size() * 3, '\0');
  char* o = out.data();
  const size_t n = Text.size();
  for (size_t i = 0; i < n;) {
    const uint32_t u = Text[i++];
    if (u < 0x80) {
      *o++ = static_cast<char>(u);
      continue;
    }
    o = PutUtf8(o, u, Text, i);
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view Text) {
  std::u16string out;
  out.reserve(Text.size());
  size_t i = 0;
  const size_t n = Text.size();
  auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(Text[k]) & 0xC0) == 0x80; };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(Text[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c < 0xE0 && cont(i + 1)) {
      cp = (c & 0x1F) << 6 | (Text[i + 1] & 0x3F);
      len = 2;
    } else if (c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2)) {
      cp = (c & 0x0F) << 12 | (Text[i + 1] & 0x3F) << 6 | (Text[i + 2] & 0x3F);
      len = 3;
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if (c >= 0xF0 && c < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = (c & 0x07) << 18 | (Text[i + 1] & 0x3F) << 12 | (Text[i + 2] & 0x3F) << 6 | (Text[i + 3] & 0x3F);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += len;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

}  // namespace pagelore
