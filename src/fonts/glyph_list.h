// The glyph list: glyph names to Unicode values (Adobe Glyph List 2.0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace pagelore {

// Resource identifier of the packed glyph list.
constexpr int kGlyphListResource = 15902;

// The Unicode value of a glyph name; 0 for an unknown name. Names are taken
// literally: no "uniXXXX" or similar form is derived. The list is inflated on
// first use of a name outside the Latin character set, once per process;
// lookups allocate nothing.
uint16_t GlyphNameToUnicode(std::string_view Name);
// The same from the list alone (GlyphNameToUnicode looks the Latin names up
// in a table of its own first, which must agree).
uint16_t GlyphListUnicode(std::string_view Name);
// That table: the Latin character set's names, in byte order, with their values.
std::span<const std::pair<std::string_view, uint16_t>> LatinGlyphNames();

// The text of a glyph name in a font, by the glyph list's naming rules: a
// suffix from the first "." is dropped ("one.oldstyle"), "_" joins the names
// of a ligature ("f_f_i"), and a component the list lacks may be "uni" with
// groups of four hex digits or "u" with four to six ("uni0041", "u1D465").
// Appended to Out; false, with nothing appended, when no component is known.
bool AppendGlyphNameText(std::string_view Name, std::u16string& Out);

// Number of names in the list (0 when the resource could not be read).
size_t GlyphListCount();

}  // namespace pagelore
