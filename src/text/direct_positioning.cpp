// The direct extractor's text positioning: Td, TD, Tm and T*, the CTM
// through cm, q and Q, and the spaces and line breaks that mode 0 guesses
// from the moves of the pen as drawn on the page.
#include <cmath>

#include "content/content_limits.h"
#include "graphics/operand_stack.h"
#include "structure/parser.h"
#include "text/direct_scan.h"

namespace pagelore {

namespace {

// A text line as drawn: the unit vector along which glyphs advance, the unit
// normal towards their tops, how long a unit of text space is along the
// line (Along) and across it (Across). Not Valid when the matrix squashes
// the text to nothing.
struct TLineFrame {
  double Ux = 1, Uy = 0, Nx = 0, Ny = 1, Along = 1, Across = 1;
  bool Valid = false;
};

TLineFrame FrameOf(const TPDFMatrix& M, double Size, double Scaling) {
  TLineFrame f;
  const double length = std::hypot(M.a, M.b), det = M.a * M.d - M.b * M.c;
  if (!(length > 0) || !std::isfinite(length) || !(std::fabs(det) > 0) || !std::isfinite(det)) return f;
  // A negative size or scaling turns the line round.
  const double turn = (Size < 0) != (Scaling < 0) ? -1.0 : 1.0;
  f.Ux = turn * M.a / length;
  f.Uy = turn * M.b / length;
  f.Nx = -f.Uy;
  f.Ny = f.Ux;
  // Towards the tops of the glyphs: the text space's y axis as drawn, turned with the size.
  const double upX = (Size < 0 ? -1 : 1) * M.c, upY = (Size < 0 ? -1 : 1) * M.d;
  if (f.Nx * upX + f.Ny * upY < 0) f.Nx = -f.Nx, f.Ny = -f.Ny;
  f.Along = length;
  f.Across = std::fabs(det) / length;
  f.Valid = true;
  return f;
}

}  // namespace

// Td, and TD (which also sets the leading).
bool TDirectScan::MoveText(bool SetLeading) {
  const double tx = DirectNumberOf(H[1]), ty = DirectNumberOf(H[0]);
  X = tx * TmScale + LineX;
  if (!SetLeading) {
    Y = ty * TmScale * YSign + LineY;
  } else {
    Leading = IsDirectNumberToken(H[0]) ? -ContentNumber(H[0]) * TmScale : 0.0;
    TL = IsDirectNumberToken(H[0]) ? -ContentNumber(H[0]) : 0.0;
    Y = LineY - Leading * YSign;
  }
  LineX = X;
  LineY = Y;
  MoveLine(tx, ty);
  JudgeMove(SetLeading ? TMove::TD : TMove::Td);
  return true;
}

void TDirectScan::NextLine() {
  X = LineX;
  Y -= Leading * YSign;
  LineY = Y;
  MoveLine(0, -TL);
  SetRef(Tm, 0);
  if (Mode == 0) Out += kCrLf;
}

bool TDirectScan::TextMatrix() {
  std::string_view a = H[5], b = H[4], c = H[3], d = H[2];
  // Each operand read once: its value (0 for a token that is no number) and whether it is a number.
  double va, vd;
  const bool aNumber = DirectNumber(a, va), dNumber = DirectNumber(d, vd);
  if (c == "0" && b == "0") {
    if (d == a) {
      TmScale = aNumber ? va : 1.0;
      YSign = 1.0;
    } else if (aNumber && dNumber && vd == -va && va != 0) {
      // Mirrored top to bottom (writers whose y axis runs down, often with a
      // font size of 1 and the size in the matrix): the same scale, and
      // moves down the text space go up the page.
      TmScale = std::fabs(va);
      YSign = vd < 0 ? -1.0 : 1.0;
    }
  }
  X = DirectNumberOf(H[1]);
  Y = DirectNumberOf(H[0]);
  LineX = X;
  LineY = Y;
  Tm = Tlm = TPDFMatrix{va, DirectNumberOf(b), DirectNumberOf(c), vd, X, Y};
  JudgeMove(TMove::Tm);
  return true;
}

void TDirectScan::ConcatMatrix() {
  const TPDFMatrix m{DirectNumberOf(H[5]), DirectNumberOf(H[4]), DirectNumberOf(H[3]),
                     DirectNumberOf(H[2]), DirectNumberOf(H[1]), DirectNumberOf(H[0])};
  CTM = Multiply(m, CTM);
}

void TDirectScan::SaveState() {
  if (SavedCTMs.size() < kMaxStateDepth)
    SavedCTMs.push_back(CTM);
  else
    ++SavedOverflow;
}

void TDirectScan::RestoreState() {
  if (SavedOverflow > 0) {
    // Beyond the bound the deepest saved state stands in for the unsaved ones.
    --SavedOverflow;
    CTM = SavedCTMs.back();
  } else if (!SavedCTMs.empty()) {
    CTM = SavedCTMs.back();
    SavedCTMs.pop_back();
  }
}

// Where the pen now stands against where the last text or move left it, in
// the line's own directions and relative to the size as drawn: the rules of
// text space, measured on the page.
void TDirectScan::JudgeMove(TMove Rule) {
  const TPDFMatrix m = Multiply(Tm, CTM);
  const double fromX = RefX, fromY = RefY;
  RefX = m.e;
  RefY = m.f;
  RefCTM = CTM;
  if (Mode != 0 || EndsWithCrLf(Out)) return;
  const TLineFrame f = FrameOf(m, FontSize, HScale);
  if (!f.Valid) return;
  const double dx = m.e - fromX, dy = m.f - fromY;
  const double along = dx * f.Ux + dy * f.Uy, across = dx * f.Nx + dy * f.Ny;
  const double size = std::fabs(FontSize) * f.Across, em = std::fabs(FontSize) * f.Along;
  // A move back along the line that stays well inside the last text is an
  // overlap (the letters of a logo kerned into each other), no word gap.
  const double intoRun = (m.e - RunX) * f.Ux + (m.f - RunY) * f.Uy;
  const bool overlap = along < 0 && intoRun > SpaceWidth / 2 * em / 1000 && std::fabs(across) < 1.7 * size / 2;
  if (Rule == TMove::TD) {
    double space;
    if (Fonts.CurrentFont && Fonts.CurrentFont->IsCIDFont) {
      // One byte is no code of a composite font: its space is the one it measures gaps by.
      space = SpaceWidth * em / 1000;
    } else {
      space = (W()[static_cast<unsigned char>(SpaceCode)] + (Tc + Tw) * f.Along) * em / 1000;
    }
    // A move back on the same line by as much also parts words (a column written right to left).
    const bool sameLine = std::fabs(across) < 1.7 * size / 2;
    if (along >= space || (sameLine && -along >= space && !overlap)) GapSpace();
    LineBreaks(across, true, size);
    return;
  }
  if (std::fabs(along) >= SpaceWidth / 2 * em / 1000 && !overlap) GapSpace();
  LineBreaks(across, Rule == TMove::Td, size);
}

// Text about to be shown under another CTM than the one the last text or
// move was measured under: the pen moved without a text operator (each word
// or glyph placed by its own cm), which is judged as a new text matrix is.
void TDirectScan::JudgeCTMMove() {
  if (!SameMatrix(CTM, RefCTM)) JudgeMove(TMove::Tm);
}

void TDirectScan::SetRef(const TPDFMatrix& Text, double Along) {
  const double x = Text.a * Along + Text.e, y = Text.b * Along + Text.f;
  RefX = CTM.X(x, y);
  RefY = CTM.Y(x, y);
  RefCTM = CTM;
}

void TDirectScan::MoveLine(double Tx, double Ty) {
  Tlm.e += Tx * Tlm.a + Ty * Tlm.c;
  Tlm.f += Tx * Tlm.b + Ty * Tlm.d;
  Tm = Tlm;
}

void TDirectScan::SetRunStart() {
  const TPDFMatrix m = Multiply(Tm, CTM);
  RunX = m.e;
  RunY = m.f;
}

// Mode 0: a gap between shown texts is a space, unless the text before it
// already ends with one (justified text widens the space it shows).
void TDirectScan::GapSpace() {
  if (Out.empty() || Out.back() != u' ') Out += u' ';
}

void TDirectScan::LineBreaks(double dy, bool signedSecond, double size) {
  double step = 1.7 * size;
  if (std::fabs(dy) >= step / 2) Out += kCrLf;
  if ((signedSecond ? dy : std::fabs(dy)) >= step) Out += kCrLf;
}

bool TDirectScan::OffPage(const TPDFMatrix& m, double From, double To) const {
  if (!PageBox) return false;
  // The middle of the glyphs: a quarter of the size above the (raised) baseline.
  const double y = Ts + FontSize / 4;
  const double x0 = m.X(From, y), y0 = m.Y(From, y), x1 = m.X(To, y), y1 = m.Y(To, y);
  const TPageBox& box = *PageBox;
  if (x0 >= box.Left && x0 <= box.Right && y0 >= box.Bottom && y0 <= box.Top) return false;
  const double size = std::fabs(FontSize) * std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  return RunOffPage(box, x0, y0, x1, y1, size);
}

}  // namespace pagelore
