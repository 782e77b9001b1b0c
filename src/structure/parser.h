// The object parser: PDF source text to objects of a TPDFStructure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "filters/ascii_hex.h"
#include "structure/pdf_structure.h"

namespace pagelore {

// Deeper nesting than this ends a parse as a failure (a null object).
constexpr int kMaxParseDepth = 256;

// One object from the first non-blank byte of Text; never nil. Consumed is the
// number of bytes read (how far the reader got when nothing could be read).
TPDFObject* ParseObject(TPDFStructure& Table, std::string_view Text, size_t& Consumed);

// The dictionary key a name token of content (with its "/") stands for:
// "#xx" escapes decoded as in names the parser reads. A view of Token when it
// has none, else of Storage.
std::string_view NameTokenKey(std::string_view Token, std::string& Storage);

// String tokens of content streams (Token includes its delimiters);
// DecodeHexString comes with filters/ascii_hex.h.
std::string DecodeLiteralString(std::string_view Token);

// Parser byte classes.
inline bool IsPDFWhitespace(unsigned char c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
inline bool IsPDFDelimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '/' || c == '%';
}
inline bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
inline int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Number text conversions shared by the parser and the content readers.
// A decimal integer (optional leading '-'); false when invalid or out of range.
bool ParseInt64(std::string_view Text, int64_t& Value);
// Digits with at most one point and a leading '-': integer part plus at most
// nine fraction digits (further digits dropped); 0 for an invalid text.
double ParseRealToken(std::string_view Token);

}  // namespace pagelore
