// The content interpreter's tokenizer: one pass over the content text, each
// token a view into it. Strings and hexadecimal strings are single tokens;
// "'", "[" and "]" stand alone; everything else runs to the next white-space
// byte or one of "(", "/", "<", "[" and "]". There is no comment syntax.
#pragma once

#include <cstddef>
#include <string_view>

namespace pagelore {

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
