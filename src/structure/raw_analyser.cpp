#include "structure/raw_analyser.h"

#include <algorithm>

#include "structure/file_text.h"
#include "structure/parser.h"

namespace pagelore {

namespace {

int32_t HeaderNumber(std::string_view digits) {
  int64_t v;
  if (!ParseInt64(digits, v) || v > INT32_MAX) return -1;
  return static_cast<int32_t>(v);
}

}  // namespace

void TRawAnalyser::ScanHeaders(std::string_view T, int64_t Base, size_t From, size_t To) {
  const size_t n = T.size();
  // Every "obj" is a candidate; the header must fit in the 47 bytes before it.
  size_t from = From;
  while (from < To && from + 3 <= n) {
    // The keyword itself is looked for: text holds many an 'o' that is not one.
    const size_t p = T.find("obj", from);
    if (p == std::string_view::npos || p >= To) break;
    from = p + 1;
    if (Base + static_cast<int64_t>(p) == 0) continue;
    // The window starts 47 bytes before the keyword, or at the text's start.
    const size_t reach = static_cast<size_t>(std::min<int64_t>(47, Base + static_cast<int64_t>(p)));
    size_t ws = p - reach;  // first byte of the window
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
    Locations_.push_back(Base + static_cast<int64_t>(numStart));
  }
}

void TRawAnalyser::Scan(const TFileText& Text) {
  ObjNums_.clear();
  GenNums_.clear();
  Locations_.clear();
  Trailer_.clear();
  const int64_t size = Text.Size();
  if (Text.Held()) {
    ScanHeaders(Text.Whole(), 0, 0, static_cast<size_t>(size));
  } else {
    // Stretches overlap by the header window before a keyword and the
    // keyword's own bytes after it.
    constexpr int64_t kStretch = int64_t(1) << 20;
    constexpr int64_t kBefore = 47, kAfter = 2;
    std::string storage;
    for (int64_t at = 0; at < size; at += kStretch) {
      const int64_t begin = std::max<int64_t>(0, at - kBefore);
      const std::string_view piece = Text.Slice(begin, at + kStretch + kAfter - begin, storage);
      const size_t to = static_cast<size_t>(std::min<int64_t>(kStretch, size - at) + (at - begin));
      ScanHeaders(piece, begin, static_cast<size_t>(at - begin), to);
    }
  }
  const int64_t t = Text.RFind("trailer");
  if (t < 0) return;
  const int64_t open = Text.Find("<<", t);
  if (open < 0) return;
  std::string storage;
  std::string_view chunk = Text.Slice(open, 2048, storage);
  size_t close = chunk.find(">>");
  if (close != std::string_view::npos) Trailer_ = std::string(chunk.substr(0, close + 2));
}

}  // namespace pagelore
