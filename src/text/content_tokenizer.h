// The content interpreter's tokenizer: one pass over the content text, each
// token a view into it. Strings and hexadecimal strings are single tokens;
// "'", "[" and "]" stand alone; everything else runs to the next white-space
// byte or one of "(", "/", "<", "[" and "]". There is no comment syntax.
#pragma once

#include <cstddef>
#include <string_view>

namespace pagelore {

// Where the string token that starts at Pos ends (the byte after it, at most
// the end of C): a literal string at "(" with its nesting and escapes, a
// hexadecimal string at "<" up to its ">". Both tokenizers share these.
size_t LiteralStringEnd(std::string_view C, size_t Pos);
size_t HexStringEnd(std::string_view C, size_t Pos);

class TContentTokenizer {
 public:
  explicit TContentTokenizer(std::string_view Content) : C_(Content) {}

  // The next token; empty at the end of the content.
  std::string_view Next();

  std::string_view Content() const { return C_; }
  // 0-based read position (the byte after the last token).
  size_t Position() const { return Pos_; }
  void SetPosition(size_t Pos) { Pos_ = Pos < C_.size() ? Pos : C_.size(); }

 private:
  std::string_view C_;
  size_t Pos_ = 0;
};

}  // namespace pagelore
