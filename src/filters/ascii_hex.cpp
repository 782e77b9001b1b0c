#include "filters/ascii_hex.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pagelore {

namespace {

constexpr int8_t kSkip = -2;    // not a letter or digit: ignored
constexpr int8_t kNotHex = -1;  // a letter beyond F: its pair gives 0

constexpr std::array<int8_t, 256> MakeHexClasses() {
  std::array<int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c >= '0' && c <= '9')
      t[c] = static_cast<int8_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      t[c] = static_cast<int8_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      t[c] = static_cast<int8_t>(c - 'a' + 10);
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      t[c] = kNotHex;
    else
      t[c] = kSkip;
  }
  return t;
}

constexpr std::array<int8_t, 256> kHexClass = MakeHexClasses();

void DecodeHexInto(std::string_view Bytes, size_t MaxSize, std::string& out) {
  out.clear();
  if (MaxSize == 0) return;
  out.resize(std::min(Bytes.size() / 2 + 1, MaxSize));
  size_t n = 0;
  int pending = kSkip;  // no digit pending
  for (char ch : Bytes) {
    int v = kHexClass[static_cast<unsigned char>(ch)];
    if (v == kSkip) continue;
    if (pending == kSkip) {
      pending = v;
      continue;
    }
    out[n++] = static_cast<char>((pending < 0 || v < 0) ? 0 : (pending << 4 | v));
    pending = kSkip;
    if (n == out.size()) break;
  }
  if (pending != kSkip && n < out.size()) out[n++] = static_cast<char>(pending < 0 ? 0 : pending << 4);
  out.resize(n);
}

}  // namespace

std::string DecodeASCIIHex(std::string_view Bytes, size_t MaxSize) {
  std::string out;
  DecodeHexInto(Bytes, MaxSize, out);
  return out;
}

std::string DecodeHexString(std::string_view Token) {
  std::string out;
  DecodeHexStringInto(Token, out);
  return out;
}

void DecodeHexStringInto(std::string_view Token, std::string& Out) {
  if (Token.size() < 2 || Token.front() != '<' || Token.back() != '>') {
    Out.clear();
    return;
  }
  DecodeHexInto(Token.substr(1, Token.size() - 2), kMaxDecodedStreamSize, Out);
}

}  // namespace pagelore
