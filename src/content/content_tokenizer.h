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

// The first byte from Pos that is neither white space nor inside a comment
// (C.size() when there is none).
inline size_t SkipWhiteAndComments(std::string_view C, size_t Pos) {
  const size_t L = C.size();
  for (;;) {
    while (Pos < L && ContentByteClass(C[Pos]) == kContentWhite) ++Pos;
    if (Pos >= L || C[Pos] != '%') return Pos;
    while (Pos < L && C[Pos] != '\r' && C[Pos] != '\n') ++Pos;
  }
}

// Where the plain token (neither a string nor a hexadecimal string) that
// starts at Pos ends: a delimiter other than "/" stands alone, a name or an
// operator runs up to the next delimiter, white space or comment.
inline size_t PlainTokenEnd(std::string_view C, size_t Pos) {
  const size_t L = C.size();
  if (C[Pos] != '/' && ContentByteClass(C[Pos]) == kContentDelimiter) return Pos + 1;
  ++Pos;
  while (Pos < L && ContentByteClass(C[Pos]) == kContentRegular) ++Pos;
  return Pos;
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

// The content interpreter's tokenizer: one pass over the content text, each
// token a view into it; a "'" that starts a token stands alone as well.
class TContentTokenizer {
 public:
  explicit TContentTokenizer(std::string_view Content) : C_(Content) {}

  // The next token; empty at the end of the content.
  std::string_view Next() {
    const size_t L = C_.size();
    // Only past the last byte is the content at its end: a last byte right
    // after a token (a form ending in "(x)'") is a token of its own.
    if (Pos_ >= L) return {};
    Pos_ = SkipWhiteAndComments(C_, Pos_);
    if (Pos_ >= L) return {};
    const size_t start = Pos_;
    if (Pos_ == L - 1) {
      ++Pos_;
      return {C_.data() + start, 1};
    }
    switch (C_[Pos_]) {
      case '(': Pos_ = LiteralStringEnd(C_, Pos_); break;
      case '<': Pos_ = HexStringEnd(C_, Pos_); break;
      case '\'': ++Pos_; break;
      default: Pos_ = PlainTokenEnd(C_, Pos_);
    }
    return {C_.data() + start, Pos_ - start};
  }

  std::string_view Content() const { return C_; }
  // 0-based read position (the byte after the last token).
  size_t Position() const { return Pos_; }
  void SetPosition(size_t Pos) { Pos_ = Pos < C_.size() ? Pos : C_.size(); }

 private:
  std::string_view C_;
  size_t Pos_ = 0;
};

}  // namespace pagelore
