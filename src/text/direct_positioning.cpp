// The direct extractor's text positioning: Td, TD, Tm and T*, and the
// spaces and line breaks that mode 0 guesses from the moves they make.
#include <cmath>

#include "structure/parser.h"
#include "text/direct_scan.h"

namespace pagelore {

// Td, and TD (which also sets the leading).
bool TDirectScan::MoveText(bool SetLeading) {
  X = DirectNumberOf(H[1]) * TmScale + LineX;
  if (!SetLeading) {
    Y = DirectNumberOf(H[0]) * TmScale * YSign + LineY;
  } else {
    Leading = IsDirectNumberToken(H[0]) ? -ParseRealToken(H[0]) * TmScale : 0.0;
    Y = LineY - Leading * YSign;
  }
  LineX = X;
  LineY = Y;
  if (Mode != 0 || EndsWithCrLf(Out)) return true;
  if (!SetLeading) {
    if (std::fabs(X - PrevX) >= SpaceWidth / 2 * TmScale * FontSize / 1000.0) GapSpace();
  } else {
    char sp = static_cast<char>(SpaceCode);
    const double space = StringWidth(std::string_view(&sp, 1));
    // A move back on the same line by as much also parts words (a column written right to left).
    const bool sameLine = std::fabs(Y - PrevY) < 1.7 * FontSize * TmScale / 2;
    if (X - PrevX >= space || (sameLine && PrevX - X >= space)) GapSpace();
  }
  LineBreaks((Y - PrevY) * YSign, true);
  return true;
}

void TDirectScan::NextLine() {
  X = LineX;
  Y -= Leading * YSign;
  LineY = Y;
  if (Mode == 0) Out += kCrLf;
}

bool TDirectScan::TextMatrix() {
  std::string_view a = H[5], b = H[4], c = H[3], d = H[2];
  if (c == "0" && b == "0") {
    if (d == a) {
      TmScale = IsDirectNumberToken(a) ? ParseRealToken(a) : 1.0;
      YSign = 1.0;
    } else if (IsDirectNumberToken(a) && IsDirectNumberToken(d) && ParseRealToken(d) == -ParseRealToken(a) &&
               ParseRealToken(a) != 0) {
      // Mirrored top to bottom (writers whose y axis runs down, often with a
      // font size of 1 and the size in the matrix): the same scale, and
      // moves down the text space go up the page.
      TmScale = std::fabs(ParseRealToken(a));
      YSign = ParseRealToken(d) < 0 ? -1.0 : 1.0;
    }
  }
  double newX = DirectNumberOf(H[1]);
  if (Mode == 0 && !EndsWithCrLf(Out) && std::fabs(newX - X) >= SpaceWidth / 2 * TmScale * FontSize / 1000.0)
    GapSpace();
  X = newX;
  double newY = DirectNumberOf(H[0]);
  if (Mode == 0 && !EndsWithCrLf(Out)) LineBreaks(newY - Y, false);
  Y = newY;
  LineX = X;
  LineY = Y;
  return true;
}

// Mode 0: a gap between shown texts is a space, unless the text before it
// already ends with one (justified text widens the space it shows).
void TDirectScan::GapSpace() {
  if (Out.empty() || Out.back() != u' ') Out += u' ';
}

void TDirectScan::LineBreaks(double dy, bool signedSecond) {
  double step = 1.7 * FontSize * TmScale;
  if (std::fabs(dy) >= step / 2) Out += kCrLf;
  if ((signedSecond ? dy : std::fabs(dy)) >= step) Out += kCrLf;
}

}  // namespace pagelore
