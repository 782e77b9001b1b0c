// The lexical rule of content streams, shared by the content interpreter and
// the direct extractor: white space separates tokens; "(", ")", "<", ">",
// "[", "]", "{", "}", "/" and "%" end a plain token; "%" outside a string
// starts a comment that runs to the end of its line. Strings and hexadecimal
// strings are single tokens, a name runs from its "/" to the next delimiter,
// and any other delimiter is a token of one byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore {

// Byte classes of content text.
enum : uint8_t { kContentRegular = 0, kContentWhite = 1, kContentDelimiter = 2, kContentComment = 3 };

constexpr std::array<uint8_t, 256> MakeContentByteClasses() {
  std::array<uint8_t, 256> t{};
  for (unsigned c : {0u, 9u, 10u, 12u, 13u, 32u}) t[c] = kContentWhite;
  for (unsigned c : {'(', ')', '<', '>', '[', ']', '{', '}', '/'}) t[c] = kContentDelimiter;
  t['%'] = kContentComment;
  return t;
}
inline constexpr std::array<uint8_t, 256> kContentByteClass = MakeContentByteClasses();

inline uint8_t ContentByteClass(char C) {
  return kContentByteClass[static_cast<unsigned char>(C)];
}

// Where the string token that starts at Pos ends (the byte after it, at most
// the end of C): a literal string at "(" with its nesting and escapes, a
// hexadecimal string at "<" up to its ">". Both tokenizers share these.
size_t LiteralStringEnd(std::string_view C, size_t Pos);
size_t HexStringEnd(std::string_view C, size_t Pos);

// The bytes a string token (literal or hexadecimal, with its brackets)
// stands for. A literal string without an escape, as most shown strings
// are, is its own text; other strings are decoded into Scratch.
std::string_view StringTokenBytes(std::string_view Token, std::string& Scratch);
// The same bytes written into Out (its room serves string after string).
void StringTokenInto(std::string_view Token, std::string& Out);

// What the byte that starts a token makes of it, in one look-up: white
// space and comments are passed over, a string or hexadecimal string runs
// to its end, a plain token (a number, a name, an operator) up to the next
// delimiter, and any other delimiter stands alone.
enum : uint8_t {
  kTokenPlain = 0,
  kTokenWhite = 1,
  kTokenComment = 2,
  kTokenDelimiter = 3,
  kTokenLiteral = 4,
  kTokenHex = 5,
  kTokenQuote = 6
};

constexpr std::array<uint8_t, 256> MakeTokenStarts() {
  std::array<uint8_t, 256> t{};
  for (unsigned c : {0u, 9u, 10u, 12u, 13u, 32u}) t[c] = kTokenWhite;
  for (unsigned c : {')', '>', '[', ']', '{', '}'}) t[c] = kTokenDelimiter;
  t['%'] = kTokenComment;
  t['('] = kTokenLiteral;
  t['<'] = kTokenHex;
  t['\''] = kTokenQuote;
  return t;
}
inline constexpr std::array<uint8_t, 256> kTokenStart = MakeTokenStarts();

// The start of the next token from Pos (passing white space and comments)
// and its kind; L when there is none.
inline size_t NextTokenStart(const char* D, size_t L, size_t Pos, uint8_t& Kind) {
  for (;;) {
    if (Pos >= L) return L;
    const uint8_t k = kTokenStart[static_cast<unsigned char>(D[Pos])];
    if (k == kTokenWhite) {
      ++Pos;
    } else if (k == kTokenComment) {
      while (Pos < L && D[Pos] != '\r' && D[Pos] != '\n') ++Pos;
    } else {
      Kind = k;
      return Pos;
    }
  }
}

// Where the run of regular bytes (neither white space, nor a delimiter, nor
// "%") from P ends, at most at L. Eight bytes a round without a test of the
// length while eight remain: most plain tokens are short.
inline size_t RegularRunEnd(const char* D, size_t L, size_t P) {
  while (L - P >= 8) {
    for (int k = 0; k < 8; ++k, ++P)
      if (kContentByteClass[static_cast<unsigned char>(D[P])] != kContentRegular) return P;
  }
  while (P < L && kContentByteClass[static_cast<unsigned char>(D[P])] == kContentRegular) ++P;
  return P;
}

// The content interpreter's tokenizer: one pass over the content text, each
// token a view into it; a "'" that starts a token stands alone as well.
class TContentTokenizer {
 public:
  explicit TContentTokenizer(std::string_view Content) : C_(Content) {}
  // Content held in a string ends in a NUL (white space), which ends its
  // last plain token without a test of the length at each byte.
  explicit TContentTokenizer(const std::string& Content) : C_(Content), Terminated_(true) {}

  // The next token; empty at the end of the content.
  std::string_view Next() {
    const size_t L = C_.size();
    const char* const d = C_.data();
    uint8_t kind = 0;
    const size_t start = NextTokenStart(d, L, Pos_, kind);
    if (start >= L) {
      Pos_ = L;
      return {};
    }
    size_t p = start + 1;
    if (kind == kTokenPlain) {
      if (Terminated_) {
        while (kContentByteClass[static_cast<unsigned char>(d[p])] == kContentRegular) ++p;
      } else {
        p = RegularRunEnd(d, L, p);
      }
    } else if (kind == kTokenLiteral) {
      p = LiteralStringEnd(C_, start);
    } else if (kind == kTokenHex) {
      p = HexStringEnd(C_, start);
    }  // else a delimiter or a "'" alone
    Pos_ = p;
    return {d + start, p - start};
  }

  std::string_view Content() const { return C_; }
  // 0-based read position (the byte after the last token).
  size_t Position() const { return Pos_; }
  void SetPosition(size_t Pos) { Pos_ = Pos < C_.size() ? Pos : C_.size(); }

 private:
  std::string_view C_;
  size_t Pos_ = 0;
  bool Terminated_ = false;
};

}  // namespace pagelore
