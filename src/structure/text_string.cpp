#include "structure/text_string.h"

#include <array>

namespace pagelore {

namespace {

constexpr std::array<uint16_t, 256> BuildPDFDocTable() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint16_t>(i);
  t[0x16] = 0x0017;
  constexpr uint16_t accents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  for (int i = 0; i < 8; ++i) t[0x18 + i] = accents[i];
  t[0x7F] = 0xFFFD;
  constexpr uint16_t high[31] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
                                 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
                                 0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
  for (int i = 0; i < 31; ++i) t[0x80 + i] = high[i];
  t[0x9F] = 0xFFFD;
  t[0xA0] = 0x20AC;
  t[0xAD] = 0xFFFD;
  return t;
}

constexpr std::array<uint16_t, 256> kPDFDoc = BuildPDFDocTable();

bool IsNonCharacter(uint32_t cp) {
  return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

void PutCodePoint(std::u16string& out, uint32_t cp) {
  if (cp > 0xFFFF) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

std::u16string DecodeUTF16BE(std::string_view Bytes) {
  size_t units = (Bytes.size() + 1) / 2;
  auto unitAt = [&](size_t i) -> uint32_t {
    uint32_t hi = static_cast<uint8_t>(Bytes[2 * i]);
    uint32_t lo = 2 * i + 1 < Bytes.size() ? static_cast<uint8_t>(Bytes[2 * i + 1]) : 0;
    return hi << 8 | lo;
  };
  std::u16string out;
  out.reserve(units);
  for (size_t i = 0; i < units;) {
    uint32_t u = unitAt(i++);
    uint32_t cp = u;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i >= units) {
        cp = 0xFFFD;
      } else {
        uint32_t v = unitAt(i++);
        cp = (v >= 0xDC00 && v <= 0xDFFF) ? 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00) : 0xFFFD;
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (IsNonCharacter(cp)) cp = 0xFFFD;
    if (cp == 0xFEFF && out.empty()) continue;
    PutCodePoint(out, cp);
  }
  return out;
}

}  // namespace

uint16_t PDFDocToUnicode(uint8_t Byte) {
  return kPDFDoc[Byte];
}

std::u16string DecodeTextString(std::string_view Bytes) {
  if (Bytes.size() >= 2 && static_cast<uint8_t>(Bytes[0]) == 0xFE && static_cast<uint8_t>(Bytes[1]) == 0xFF)
    return DecodeUTF16BE(Bytes);
  std::u16string out;
  if (Bytes.size() >= 2 && static_cast<uint8_t>(Bytes[0]) == 0xFF && static_cast<uint8_t>(Bytes[1]) == 0xFE) {
    out.reserve(Bytes.size() / 2);
    for (size_t i = 2; i + 1 < Bytes.size(); i += 2)
      out += static_cast<char16_t>(static_cast<uint8_t>(Bytes[i]) | static_cast<uint8_t>(Bytes[i + 1]) << 8);
    return out;
  }
  out.reserve(Bytes.size());
  for (char c : Bytes) out += static_cast<char16_t>(kPDFDoc[static_cast<uint8_t>(c)]);
  return out;
}

bool EncodePDFDocText(std::u16string_view Text, std::string& Bytes) {
  Bytes.clear();
  Bytes.reserve(Text.size());
  for (char16_t ch : Text) {
    int found = -1;
    if (ch < 256 && kPDFDoc[ch] == ch) {
      found = ch;
    } else {
      for (int b = 0; b < 256; ++b)
        if (kPDFDoc[b] == ch) {
          found = b;
          break;
        }
    }
    // U+FFFD stands for bytes with no character; it has no byte of its own.
    if (found < 0 || ch == 0xFFFD) return false;
    Bytes += static_cast<char>(found);
  }
  return true;
}

std::string EncodeTextString(std::u16string_view Text) {
  std::string bytes;
  if (EncodePDFDocText(Text, bytes)) return bytes;
  bytes = "\xFE\xFF";
  for (char16_t ch : Text) {
    bytes += static_cast<char>(ch >> 8);
    bytes += static_cast<char>(ch & 0xFF);
  }
  return bytes;
}

}  // namespace pagelore
