// TCMapParser: the CMap tokenizer and the parser that fills a
// TCMap from CMap text (predefined, embedded or ToUnicode).
#pragma once

#include <cstddef>
#include <string_view>

#include "fonts/cmap.h"
#include "structure/byte_buffer.h"

namespace pagelore {

// Entries kept per table; later ones are read and dropped, so a hostile
// bfrange array cannot grow a CMap without bound.
constexpr size_t kMaxCMapEntries = size_t(1) << 20;

class TCMapParser {
 public:
  // Text must outlive the parser.
  explicit TCMapParser(std::string_view Text);

  // The next token, viewed in the text; empty once the text ends (also for a
  // last token that nothing delimits).
  std::string_view NextToken();

  // Fills CMap. False when a code token is neither <hex> nor a decimal integer:
  // CMap then holds the entries read before it.
  bool Parse(TCMap& CMap);

 private:
  TByteBuffer Buffer_;
};

// Parses Text into CMap (which should be fresh); see Parse for the result.
bool ParseCMap(std::string_view Text, TCMap& CMap);

}  // namespace pagelore
