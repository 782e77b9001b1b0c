// What the glyphs of an embedded font program read as, from the program's
// own data: the Unicode subtables of its 'cmap' read backwards, then glyph
// names (of its 'post' table, or of a CFF charset) by the glyph list's
// rules. Read once when a font loads; a lookup is an index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/sfnt.h"

namespace pagelore {

class TGlyphTexts {
 public:
  // Glyph Glyph reads as Text (a name's text may be several characters);
  // a glyph keeps the first text it gets.
  void AddName(uint32_t Glyph, std::string_view Name);
  // The Unicode subtables of Cmap, the one of 32-bit codes first. A glyph that
  // several codes select reads as the first of them, except that a character
  // of the private use area or a compatibility form gives way to another.
  void AddCmap(std::string_view Cmap);
  // Appends the text of Glyph; false when none is known.
  bool Append(uint32_t Glyph, std::u16string& Out) const;
  bool Empty() const { return Single_.empty() && Multi_.empty(); }

  // Glyph indexes beyond this are not kept (a glyph index has 16 bits).
  static constexpr uint32_t kMaxGlyphs = 0x10000;

 private:
  void Set(uint32_t Glyph, uint32_t CodePoint);
  std::vector<uint32_t> Single_;  // by glyph: a code point, 0 when none
  std::unordered_map<uint32_t, std::u16string> Multi_;
};

}  // namespace pagelore
