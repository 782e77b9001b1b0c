// The named base encodings of simple fonts as glyph names, and the built-in
// encodings of the standard Symbol and ZapfDingbats fonts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "structure/text_string.h"  // PDFDocToUnicode: the byte-to-Unicode table of text strings

namespace pagelore {

enum class TEncodingKind : uint8_t {
  StandardEncoding,
  MacRomanEncoding,
  WinAnsiEncoding,
  PDFDocEncoding,
  MacExpertEncoding,
};

// One glyph name per code. The views point into process-wide storage that
// lives as long as the process.
using TGlyphNameTable = std::array<std::string_view, 256>;

// The glyph names of a base encoding; codes it leaves open get ".notdef"
// (WinAnsiEncoding: "space" at 160, "hyphen" at 173 and "bullet" at the other
// open codes from 33 on; MacRomanEncoding: "space" at 202).
const TGlyphNameTable& EncodingGlyphNames(TEncodingKind Kind);

// The kind an /Encoding or /BaseEncoding name stands for; false for any other name.
bool EncodingKindFromName(std::string_view Name, TEncodingKind& Kind);

// The Symbol font's codes named "U+" and four upper-case hex digits of their
// Unicode value; empty names at codes the font does not encode. The glyph list
// knows none of these names.
const TGlyphNameTable& SymbolUnicodeNames();

// The ZapfDingbats font's built-in encoding (a1, a2, ...); empty names at codes
// the font does not encode. The glyph list knows none of these names either.
const TGlyphNameTable& ZapfDingbatsNames();

}  // namespace pagelore
