// ShowTextCapture: the text-showing operators (Tj, TJ, ' and ") in text
// capture. Every shown code is measured with the current font, the pen moves
// along the text line, the text is cut into runs at spaces and spacing as
// the funnel asks, each run goes to the funnel with its box, character
// positions and transformation, and the text matrix advances.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/graphics_state.h"
#include "graphics/text_colour.h"

namespace pagelore {

class TPDFFontCollection;
class TPDFTextFunnel;

// Buffers one renderer reuses for every operator. The pending run is the
// first RunLength units of Run and Positions, which only grow: a run is
// written unit by unit without a check of its own.
struct TTextShowingScratch {
  std::string Bytes;
  std::vector<uint32_t> Codes;
  std::u16string Ch;
  std::vector<char16_t> Run;
  std::vector<double> Positions, One;
  size_t RunLength = 0;
  TPDFTextColor Color;
  // The colour text of FillTextOf, kept while shown text keeps its fill
  // colour (the RGB form, which is the fill colour's alone).
  TPDFTextColor FillText;
  uint32_t FillTextOf = 0;
  bool HaveFillText = false;
};

// What a marked span says its glyphs read (/ActualText). While the span is
// active its glyphs are measured, not captured; when it ends, its text is
// captured once over their extent.
struct TReplacementText {
  std::u16string Text;
  bool Active = false;
  bool HaveRun = false;  // a glyph was shown inside the span
  // The first run's capture values, and where the last one ends in user space.
  TPDFMatrix W;
  double X = 0, Y = 0, Height = 0, E = 0;
  std::string FontName;
  TPDFTextColor Color;
  bool Vertical = false;
  double EndX = 0, EndY = 0;
};
// Captures an active span's text (when glyphs were shown in it) and ends the span.
void FinishReplacementText(TReplacementText& Span, TPDFTextFunnel& Funnel);

// Operands are the shown strings and TJ adjustments, bottom to top. False
// (and nothing changed) without a current font or with a font size of 0.
// Text that is not Visible (hidden optional content) only moves the text
// matrix; inside an active Span it is measured for the span's text.
bool ShowTextCapture(std::span<const std::string_view> Operands, TPDFGraphicsState& State, const TPDFMatrix& CTM,
                     TPDFFontCollection& Fonts, TPDFTextFunnel& Funnel, TTextShowingScratch& Scratch,
                     bool Visible = true, TReplacementText* Span = nullptr);

}  // namespace pagelore
