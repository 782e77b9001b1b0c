// The glyph list: glyph names to Unicode values (Adobe Glyph List 2.0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pagelore {

// Resource identifier of the packed glyph list.
constexpr int kGlyphListResource = 15902;

// The Unicode value of a glyph name; 0 for an unknown name. Names are taken
// literally: no "uniXXXX" or similar form is derived. The list is inflated on
// first use, once per process; lookups allocate nothing.
uint16_t GlyphNameToUnicode(std::string_view Name);

// Number of names in the list (0 when the resource could not be read).
size_t GlyphListCount();

}  // namespace pagelore
