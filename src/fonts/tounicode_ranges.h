// ReadToUnicodeRanges: the range reader from which fonts decode text. It
// searches the ToUnicode text for keywords and hexadecimal tokens instead of
// parsing it, so it reads streams that the CMap parser rejects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/range_index.h"

namespace pagelore {

struct TToUnicodeRange {
  uint16_t Low;
  uint16_t High;
  // One UTF-16 unit per value (only the low 16 bits count).
  std::vector<int32_t> Destination;
  // The destination is one character beyond U+FFFF as a surrogate pair: a
  // code steps that character, not each unit.
  bool Pair = false;
};

using TToUnicodeRanges = std::vector<TToUnicodeRange>;

// Bounds for hostile streams, far above anything a font needs: ranges past
// the first kMaxToUnicodeRanges are dropped, and so are destination units
// past kMaxDestinationUnits (every code of a range repeats them all).
constexpr size_t kMaxToUnicodeRanges = size_t(1) << 20;
constexpr size_t kMaxDestinationUnits = 512;

// The ranges in file order. Never fails: text it cannot follow gives fewer
// ranges. The codespace plays no part (codes are numbers here), so a text
// without one is read all the same.
TToUnicodeRanges ReadToUnicodeRanges(std::string_view Text);

// The text of Code through Range: each destination unit plus Code - Low,
// modulo 2^16; a pair's character plus Code - Low (nothing past U+10FFFF).
std::u16string RangeText(const TToUnicodeRange& Range, uint32_t Code);
void AppendRangeText(const TToUnicodeRange& Range, uint32_t Code, std::u16string& Out);

// Which range gives a code its text: the last one in file order that holds
// it, so that a later entry overrides an earlier one (a bfchar after the
// bfrange it corrects), as in simple fonts and as other readers take it.
class TToUnicodeIndex {
 public:
  void Build(const TToUnicodeRanges& Ranges);
  // Position in the ranges of the last that holds Code; -1 when none.
  int32_t Find(uint32_t Code) const {
    const int32_t p = Reversed_.Find(Code);
    return p < 0 ? -1 : Count_ - 1 - p;
  }

 private:
  TFirstMatchIndex Reversed_;  // over the ranges from the last to the first
  int32_t Count_ = 0;
};
TToUnicodeIndex IndexToUnicodeRanges(const TToUnicodeRanges& Ranges);

}  // namespace pagelore
