// Page text modes 3 to 8: a text funnel configured from the option set and
// the mode, the current page interpreted into it, and the mode's output.
#pragma once

#include <string>

namespace pagelore {

class TBlockRecordSink;
class TPDFDocument;
struct TInterpreterFonts;
struct TTextOptions;
class TPDFTextFunnel;

// Text of the current page of Doc in Mode (3 to 8) with the fonts of Fonts.
// Funnel (reset first) is the one to capture into, so that its room serves
// page after page; nil: a funnel of its own. With a Sink, modes 3 to 6 hand
// it the page's funnel instead of writing the records (Text stays empty).
void ExtractPositionalText(TPDFDocument& Doc, TInterpreterFonts& Fonts, const TTextOptions& Options, int Mode,
                           std::u16string& Text, TPDFTextFunnel* Funnel = nullptr, TBlockRecordSink* Sink = nullptr);

}  // namespace pagelore
