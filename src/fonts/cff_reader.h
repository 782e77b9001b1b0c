// ReadCFF: the built-in encoding and glyph scale of a CFF program, bare
// (FontFile3) or inside an OpenType file ("OTTO").
#pragma once

#include <memory>
#include <string_view>

#include "fonts/font_program.h"

namespace pagelore {

// Always a program. One whose header or Top DICT cannot be read has Readable
// false, 256 empty names and glyph scale 1.0.
std::unique_ptr<TPDFType1Decoder> ReadCFF(std::string_view Bytes);
// The same from the first bytes of a program: Short is set when the end of
// Bytes decided anything, so that more of the program could change the result.
std::unique_ptr<TPDFType1Decoder> ReadCFF(std::string_view Bytes, bool& Short);

}  // namespace pagelore
