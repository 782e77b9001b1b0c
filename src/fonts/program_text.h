// The text of codes that a font's dictionary leaves unknown, read from the
// font's embedded program: a simple font's codes through the program's cmap
// or its glyph names, a composite font's CIDs through its glyphs. Done once
// when the font loads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_program.h"
#include "fonts/glyph_text.h"

namespace pagelore {

// A simple font's codes whose text is still unknown (U+0000 in Unicode) get
// the text of the glyph they select in the program: an sfnt's 'cmap' finds
// the glyph (the (3,0) subtable at the code or 0xF000 above it for symbolic
// fonts, else (1,0); an OpenType CFF program's charset by glyph name first),
// its Unicode subtables read backwards or its glyph names give the text.
// Data is the program's decoded stream.
void FillCodesFromProgram(std::array<std::u16string, 256>& Unicode, const TGlyphNames& GlyphNames,
                          const TFontProgram* Program, std::string_view Data, bool Symbolic);

// What a composite font's glyphs read as, and which glyph each CID is.
struct TCIDProgramText {
  TGlyphTexts Texts;  // by glyph index
  // CID -> glyph of a CID-keyed CFF program; empty where the CID is the glyph
  // (or a /CIDToGIDMap says).
  std::vector<uint16_t> CIDGlyphs;
  bool Empty() const { return Texts.Empty(); }
};

// The text of a composite font's glyphs from its program (an sfnt's Unicode
// subtables and glyph names, a CFF program's glyph names); empty when the
// program gives none.
TCIDProgramText ReadCIDProgramText(const TFontProgram* Program, std::string_view Data);

}  // namespace pagelore
