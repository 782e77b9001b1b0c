// The page text request for modes 0 to 2: the content text of the current
// page through the direct extractor.
#pragma once

#include <string>

namespace pagelore {

class TPDFDocument;

// Text of the current page of Doc in Mode (0 to 8; modes without an extractor give empty text).
void ExtractPageText(TPDFDocument& Doc, int Mode, std::u16string& Text);

}  // namespace pagelore
