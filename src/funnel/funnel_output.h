// The funnel's outputs for page text modes 3 to 6 and 8: one record per
// block with font, colour, size, corners and text (modes 5 and 6 with a line
// of character widths after each), or the plain text of each block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagelore {

class TPDFTextFunnel;

// How UTF-8 records end their lines and write form feeds.
struct TUtf8RecordForm {
  bool UnixLineEnds = false;       // LF alone; else CR LF
  bool FormFeedsAsSpaces = false;  // a form feed of a name or a text as a space
};

// Modes 3 to 6.
void FormatBlockList(TPDFTextFunnel& Funnel, std::u16string& Text);
// The same records as UTF-8, with the line ends and form feeds Form asks for:
// the bytes that converting FormatBlockList's text would give, for a caller
// that writes them out as they are.
void FormatBlockListUtf8(TPDFTextFunnel& Funnel, std::string& Text, TUtf8RecordForm Form);
// Mode 8.
void FormatPlainBlocks(TPDFTextFunnel& Funnel, std::u16string& Text);

// One record of modes 3 to 6 as numbers, before FormatBlockList writes it:
// a host that builds objects of its own from the records takes these rather
// than writing the text and reading it back.
struct TBlockRecord {
  std::string_view FontName, ColorText;
  double FontSize = 0;
  // P1, P2, P3 and P4, x then y, scaled and mirrored as written.
  double Corners[8] = {};
  // As stored: the record writes each carriage return as a space.
  std::u16string_view Text;
};
// Puts the blocks in output order (the funnel's sorted view) and returns their number.
size_t OrderBlockRecords(TPDFTextFunnel& Funnel);
// The record of the I-th block in output order.
void BlockRecordAt(TPDFTextFunnel& Funnel, size_t I, TBlockRecord& Record);
// The widths line of modes 5 and 6: the advance of each unit of the I-th block's text.
void BlockRecordWidths(TPDFTextFunnel& Funnel, size_t I, std::vector<double>& Widths);

// Takes a page's funnel in place of its record text (modes 3 to 6), after
// the page is read, to go through its records with the functions above.
class TBlockRecordSink {
 public:
  virtual void TakeBlocks(TPDFTextFunnel& Funnel) = 0;

 protected:
  ~TBlockRecordSink() = default;
};

}  // namespace pagelore
