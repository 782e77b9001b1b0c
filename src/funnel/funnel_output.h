// The funnel's outputs for page text modes 3 to 6 and 8: one record per
// block with font, colour, size, corners and text (modes 5 and 6 with a line
// of character widths after each), or the plain text of each block.
#pragma once

#include <string>

namespace pagelore {

class TPDFTextFunnel;

// Modes 3 to 6.
void FormatBlockList(TPDFTextFunnel& Funnel, std::u16string& Text);
// Mode 8.
void FormatPlainBlocks(TPDFTextFunnel& Funnel, std::u16string& Text);

}  // namespace pagelore
