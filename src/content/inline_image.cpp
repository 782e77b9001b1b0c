#include "content/inline_image.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "structure/parser.h"

namespace pagelore {

namespace {

// Inflating only to find where compressed data ends: past this much output
// the data is searched for "EI" instead.
constexpr uint64_t kMaxProbeOutput = uint64_t(64) << 20;
// An inline image is small; a header that runs on is not one.
constexpr int kMaxHeaderTokens = 1000;

enum class TFilter : uint8_t { None, ASCIIHex, ASCII85, Flate, DCT, Other };

TFilter FilterOf(std::string_view n) {
  if (n == "/AHx" || n == "/ASCIIHexDecode") return TFilter::ASCIIHex;
  if (n == "/A85" || n == "/ASCII85Decode") return TFilter::ASCII85;
  if (n == "/Fl" || n == "/FlateDecode") return TFilter::Flate;
  if (n == "/DCT" || n == "/DCTDecode") return TFilter::DCT;
  return TFilter::Other;
}

bool White(unsigned char c) {
  return IsPDFWhitespace(c);
}

// "EI" at P standing as a token: white space (or the start) before it unless
// the data is known to end right there, and white space (or the end) after it.
bool DelimitedEI(std::string_view C, size_t P, bool DataEndsHere = false) {
  if (P + 2 > C.size() || C[P] != 'E' || C[P + 1] != 'I') return false;
  if (!DataEndsHere && P > 0 && !White(static_cast<unsigned char>(C[P - 1]))) return false;
  return P + 2 == C.size() || White(static_cast<unsigned char>(C[P + 2]));
}

// The first "EI" from From that ends binary data: delimited, and when ten
// bytes follow, followed by ten bytes of text.
size_t SearchEI(std::string_view C, size_t From) {
  for (size_t p = From; p + 2 <= C.size(); ++p) {
    const void* hit = std::memchr(C.data() + p, 'E', C.size() - p);
    if (!hit) break;
    p = static_cast<size_t>(static_cast<const char*>(hit) - C.data());
    if (!DelimitedEI(C, p)) continue;
    size_t rest = C.size() - (p + 2);
    bool text = true;
    if (rest >= 10)
      for (size_t k = 0; k < 10 && text; ++k) {
        unsigned char b = static_cast<unsigned char>(C[p + 2 + k]);
        text = White(b) || (b >= 32 && b < 127);
      }
    if (text) return p;
  }
  return std::string_view::npos;
}

// "EI" right after From (white space allowed before it), else the search.
size_t EIAfter(std::string_view C, size_t From) {
  size_t p = From;
  while (p < C.size() && White(static_cast<unsigned char>(C[p]))) ++p;
  if (DelimitedEI(C, p, p == From)) return p;
  return SearchEI(C, From);
}

// Where a zlib stream starting at Start ends, or npos; what it inflates is
// taken off Budget.
size_t FlateEnd(std::string_view C, size_t Start, uint64_t& Budget) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::string_view::npos;
  unsigned char sink[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(C.data() + Start));
  size_t avail = C.size() - Start;
  // zlib counts input in 32-bit units.
  z.avail_in = static_cast<uInt>(avail > 0x7FFFFFFF ? 0x7FFFFFFF : avail);
  size_t end = std::string_view::npos;
  uint64_t produced = 0;
  for (;;) {
    z.next_out = sink;
    z.avail_out = sizeof sink;
    int rc = inflate(&z, Z_NO_FLUSH);
    produced += sizeof sink - z.avail_out;
    if (rc == Z_STREAM_END) {
      end = Start + static_cast<size_t>(z.total_in);
      break;
    }
    if (rc != Z_OK || produced > kMaxProbeOutput || produced > Budget || (z.avail_in == 0 && z.avail_out != 0)) break;
  }
  Budget -= std::min(Budget, produced);
  inflateEnd(&z);
  return end;
}

// The end of JPEG data: its markers walked to the end of image.
size_t JpegEnd(std::string_view C, size_t Start) {
  auto at = [&](size_t p) { return static_cast<unsigned char>(C[p]); };
  size_t p = Start;
  if (p + 1 >= C.size() || at(p) != 0xFF || at(p + 1) != 0xD8) return std::string_view::npos;
  p += 2;
  while (p + 3 < C.size()) {
    if (at(p) != 0xFF) return std::string_view::npos;
    unsigned char m = at(p + 1);
    if (m == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    if (m == 0xD9) return p + 2;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      p += 2;
      continue;
    }
    size_t len = static_cast<size_t>(at(p + 2)) << 8 | at(p + 3);
    p += 2 + len;
    if (m == 0xDA) {
      // Entropy-coded data: a marker is 0xFF followed by neither 0 nor a restart marker.
      while (p + 1 < C.size()) {
        if (at(p) == 0xFF && at(p + 1) != 0 && !(at(p + 1) >= 0xD0 && at(p + 1) <= 0xD7)) break;
        ++p;
      }
    }
  }
  return std::string_view::npos;
}

}  // namespace

void SkipInlineImage(TContentTokenizer& Tokens, uint64_t& FlateBudget) {
  std::string_view C = Tokens.Content();
  double width = 0, height = 0, bpc = 8;
  int components = 0;  // 0: not known
  bool mask = false, sawBpc = false;
  TFilter filter = TFilter::None;
  bool sawID = false;
  for (int n = 0; n < kMaxHeaderTokens; ++n) {
    std::string_view key = Tokens.Next();
    if (key.empty()) break;
    if (key == "ID") {
      sawID = true;
      break;
    }
    std::string_view value = Tokens.Next();
    if (value == "ID") {
      sawID = true;
      break;
    }
    std::string_view first = value;
    if (value == "[") {
      first = {};
      for (std::string_view t = Tokens.Next(); !t.empty() && t != "]"; t = Tokens.Next()) {
        if (first.empty()) first = t;
        if (t == "ID") {
          sawID = true;
          break;
        }
      }
      if (sawID) break;
    } else if (value.size() >= 2 && value[0] == '<' && value[1] == '<') {
      // An inline dictionary reads as "<< ... >" and ">".
      size_t mark = Tokens.Position();
      if (Tokens.Next() != ">") Tokens.SetPosition(mark);
    }
    if (key == "/W" || key == "/Width") {
      width = ParseRealToken(value);
    } else if (key == "/H" || key == "/Height") {
      height = ParseRealToken(value);
    } else if (key == "/BPC" || key == "/BitsPerComponent") {
      bpc = ParseRealToken(value);
      sawBpc = true;
    } else if (key == "/IM" || key == "/ImageMask") {
      mask = value == "true";
    } else if (key == "/CS" || key == "/ColorSpace") {
      if (first == "/G" || first == "/DeviceGray" || first == "/I" || first == "/Indexed")
        components = 1;
      else if (first == "/RGB" || first == "/DeviceRGB")
        components = 3;
      else if (first == "/CMYK" || first == "/DeviceCMYK")
        components = 4;
    } else if (key == "/F" || key == "/Filter") {
      filter = first.empty() ? TFilter::None : FilterOf(first);
    }
  }
  if (!sawID) return;
  size_t start = Tokens.Position();
  if (start < C.size() && White(static_cast<unsigned char>(C[start]))) ++start;
  if (mask) {
    components = 1;
    if (!sawBpc) bpc = 1;
  }
  size_t ei = std::string_view::npos;
  switch (filter) {
    case TFilter::None:
      if (components > 0 && width > 0 && height > 0 && bpc > 0 && width < 1e9 && height < 1e9 && bpc <= 32) {
        double rowBits = width * bpc * components;
        double size = std::ceil(rowBits / 8) * height;
        if (size < static_cast<double>(C.size() - start)) {
          size_t end = start + static_cast<size_t>(size);
          size_t p = end;
          while (p < C.size() && White(static_cast<unsigned char>(C[p]))) ++p;
          if (DelimitedEI(C, p, p == end)) ei = p;
        }
      }
      break;
    case TFilter::ASCIIHex:
      if (size_t gt = C.find('>', start); gt != std::string_view::npos) ei = EIAfter(C, gt + 1);
      break;
    case TFilter::ASCII85:
      if (size_t tilde = C.find("~>", start); tilde != std::string_view::npos) ei = EIAfter(C, tilde + 2);
      break;
    case TFilter::Flate:
      if (size_t end = FlateEnd(C, start, FlateBudget); end != std::string_view::npos) ei = EIAfter(C, end);
      break;
    case TFilter::DCT:
      if (size_t end = JpegEnd(C, start); end != std::string_view::npos) ei = EIAfter(C, end);
      break;
    case TFilter::Other: break;
  }
  if (ei == std::string_view::npos) ei = SearchEI(C, start);
  Tokens.SetPosition(ei == std::string_view::npos ? C.size() : ei + 2);
}

}  // namespace pagelore
