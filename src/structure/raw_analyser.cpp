#include "structure/raw_analyser.h"

#include <cstring>

#include "structure/parser.h"

namespace pagelore {

namespace {

int32_t HeaderNumber(std::string_view digits) {
  int64_t v;
  if (!ParseInt64(digits, v) || v > INT32_MAX) return -1;
  return static_cast<int32_t>(v);
}

}  // namespace

void TRawAnalyser::Scan(std::string_view T) {
  ObjNums_.clear();
  GenNums_.clear();
  Locations_.clear();
  Trailer_.clear();
  const size_t n = T.size();
  // Every "obj" is a candidate; the header must fit in the 47 bytes before it.
  size_t from = 0;
  while (from + 3 <= n) {
    const void* hit = std::memchr(T.data() + from, 'o', n - from);
    if (!hit) break;
    size_t p = static_cast<const char*>(hit) - T.data();
    from = p + 1;
    if (p + 3 > n || T[p + 1] != 'b' || T[p + 2] != 'j') continue;
    size_t ws = p >= 47 ? p - 47 : 0;  // first byte of the window
    if (p == 0) continue;
    if (!IsPDFWhitespace(static_cast<unsigned char>(T[p - 1]))) continue;
    size_t i = p - 1;
    while (i > ws && IsPDFWhitespace(static_cast<unsigned char>(T[i]))) --i;
    if (i == ws || !IsDigit(static_cast<unsigned char>(T[i]))) continue;
    size_t genEnd = i + 1;
    while (i > ws && IsDigit(static_cast<unsigned char>(T[i]))) --i;
    if (IsDigit(static_cast<unsigned char>(T[i])) || !IsPDFWhitespace(static_cast<unsigned char>(T[i]))) continue;
    size_t genStart = i + 1;
    while (i > ws && IsPDFWhitespace(static_cast<unsigned char>(T[i]))) --i;
    if (i == ws || !IsDigit(static_cast<unsigned char>(T[i]))) continue;
    size_t numEnd = i + 1;
    while (i > ws && IsDigit(static_cast<unsigned char>(T[i]))) --i;
    if (IsDigit(static_cast<unsigned char>(T[i])) || !IsPDFWhitespace(static_cast<unsigned char>(T[i]))) continue;
    size_t numStart = i + 1;
    ObjNums_.push_back(HeaderNumber(T.substr(numStart, numEnd - numStart)));
    GenNums_.push_back(HeaderNumber(T.substr(genStart, genEnd - genStart)));
    Locations_.push_back(static_cast<int64_t>(numStart));
  }
  size_t t = T.rfind("trailer");
  if (t == std::string_view::npos) return;
  size_t open = T.find("<<", t);
  if (open == std::string_view::npos) return;
  std::string_view chunk = T.substr(open, 2048);
  size_t close = chunk.find(">>");
  if (close != std::string_view::npos) Trailer_ = std::string(chunk.substr(0, close + 2));
}

}  // namespace pagelore
