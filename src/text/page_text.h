// The page text request: modes 0 to 2 through the direct extractor on the
// page's content text, modes 3 to 8 through the content interpreter.
#pragma once

#include <string>

namespace pagelore {

class TBlockRecordSink;
class TPDFDocument;

// Text of the current page of Doc in Mode (0 to 8; other modes give empty
// text). With a Sink, modes 3 to 6 hand it their records instead (see
// ExtractPositionalText).
void ExtractPageText(TPDFDocument& Doc, int Mode, std::u16string& Text, TBlockRecordSink* Sink = nullptr);

}  // namespace pagelore
