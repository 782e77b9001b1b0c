// The part of an sfnt (TrueType or OpenType) file the text path needs: where
// its 'CFF ' table starts.
#pragma once

#include <cstdint>
#include <string_view>

namespace pagelore {

// Offset of the 'CFF ' table from the table directory; 0 when the data is not
// an sfnt (version 0x00010000, "true", "typ1" or "OTTO") or has no such table.
uint32_t CFFTableOffset(std::string_view Bytes);

}  // namespace pagelore
