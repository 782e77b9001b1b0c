// Hexadecimal text to bytes and back, for test vectors.
#pragma once

#include <string>
#include <string_view>

namespace pagelore::testing {

inline std::string Unhex(std::string_view Hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  int high = -1;
  for (char c : Hex) {
    int v = nibble(c);
    if (v < 0) continue;  // spaces and line breaks in pasted vectors
    if (high < 0) {
      high = v;
    } else {
      out.push_back(char(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline std::string Hex(std::string_view Bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : Bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

}  // namespace pagelore::testing
