// The page text request for modes 0 to 2: the content text of the current
// page through the direct extractor.
#pragma once

#include <string>

namespace pagelore {

class TPDFPageTree;

// Text of the current page of Tree in Mode (0 to 8; modes without an extractor give empty text).
void ExtractPageText(TPDFPageTree& Tree, int Mode, std::u16string& Text);

}  // namespace pagelore
