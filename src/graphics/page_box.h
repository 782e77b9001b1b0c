// The part of a page a viewer shows, and the rule both extractors use to
// leave out text drawn outside it.
#pragma once

#include "structure/pdf_object.h"

namespace pagelore {

// Left, bottom, right, top in the page's default user space.
struct TPageBox {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
};

// The crop box inside the media box (each inherited from the page's
// ancestors); the media box alone when the crop box is missing, malformed or
// beside it. False when the page has no usable media box.
bool VisiblePageBox(TPDFDictionary* Page, TPageBox& Box);

// Whether a run lies wholly outside Box, judged by the line through the
// middle of its glyphs from its start (X0, Y0) to its end (X1, Y1). Text that
// ends up just past an edge (a last digit set beyond a small box) is kept:
// the box grows by Size, the run's size as drawn, on every side. Text far
// off the page (a form shifted below it) and text whose glyphs stand wholly
// beyond an edge, with at most their tips reaching in, are not.
inline bool RunOffPage(const TPageBox& Box, double X0, double Y0, double X1, double Y1, double Size) {
  const double margin = Size > 0 && Size < 1e300 ? Size : 0;
  const double left = X0 < X1 ? X0 : X1, right = X0 < X1 ? X1 : X0;
  const double low = Y0 < Y1 ? Y0 : Y1, high = Y0 < Y1 ? Y1 : Y0;
  return right < Box.Left - margin || left > Box.Right + margin || high < Box.Bottom - margin ||
         low > Box.Top + margin;
}

}  // namespace pagelore
