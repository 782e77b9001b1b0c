// The page text request for modes 0 to 2: the content text of the current
// page through the direct extractor.
#pragma once

#include <cstddef>
#include <string>

namespace pagelore {

class TPDFDocument;

// The decoded content streams of one page, together, are read up to this size.
constexpr size_t kMaxPageContentSize = size_t(256) << 20;

// Text of the current page of Doc in Mode (0 to 8; modes without an extractor give empty text).
void ExtractPageText(TPDFDocument& Doc, int Mode, std::u16string& Text);

}  // namespace pagelore
