#include "text/positional_text.h"

#include "pages/page_tree.h"
#include "structure/document.h"
#include "text/content_interpreter.h"
#include "text/funnel_output.h"
#include "text/layout.h"
#include "text/text_funnel.h"

namespace pagelore {

namespace {

void Configure(TPDFTextFunnel& F, const TTextOptions& O, double PageWidth, double PageHeight, int Mode) {
  F.CoordinateOrigin = O.CoordinateOrigin;
  F.UnitScale = O.UnitScale;
  F.PageWidth = PageWidth;
  F.PageHeight = PageHeight;
  F.SpaceGapRatio = O.SpaceGapRatio;
  F.DisregardFont = O.DisregardFont;
  F.DisregardColour = O.DisregardColour;
  F.DisregardBlocks = O.DisregardBlocks;
  F.OrderBlocks = O.OrderBlocks;
  F.BreakAtDoubleSpace = O.BreakAtDoubleSpace;
  F.TrimToArea = O.TrimToArea;
  F.DropDescenders = O.DropDescenders;
  F.DropOverlaps = O.DropOverlaps;
  F.DropDuplicates = O.DropDuplicates;
  F.ColourAsCMYK = O.ColourAsCMYK;
  F.LayoutXFactor = O.LayoutXFactor;
  F.LayoutYFactor = O.LayoutYFactor;
  if (Mode == 7) {
    // The layout joins everything on one baseline, measured from the baseline up.
    F.DisregardFont = F.DisregardColour = F.DisregardBlocks = F.DropDescenders = true;
  }
  if (O.AreaEnabled) F.SetCaptureArea(O.AreaX, O.AreaY, O.AreaWidth, O.AreaHeight);
  F.OneItemPerWord = Mode == 4 || Mode == 6;
  F.EmitCharWidths = Mode == 5 || Mode == 6;
}

}  // namespace

void ExtractPositionalText(TPDFDocument& Doc, TInterpreterFonts& Fonts, const TTextOptions& Options, int Mode,
                           std::u16string& Text) {
  Text.clear();
  if (Mode < 3 || Mode > 8) return;
  TPDFPageTree* tree = PageTreeOf(Doc);
  // A tree without a page has nothing to interpret.
  if (!tree || !tree->CurrentPage) return;
  TPDFTextFunnel funnel;
  Configure(funnel, Options, tree->BoxWidth() * Options.UnitScale, tree->BoxHeight() * Options.UnitScale, Mode);
  // Every request starts without a font, as if the fonts were read afresh.
  Fonts.Fonts.CurrentFont = nullptr;
  try {
    TPDFRenderer renderer(Fonts, funnel);
    renderer.RenderPage(tree->CurrentPage);
    if (Mode == 7) {
      AnalyseLayout(funnel);
      FormatLayout(funnel, Text);
    } else if (Mode == 8) {
      FormatPlainBlocks(funnel, Text);
    } else {
      FormatBlockList(funnel, Text);
    }
  } catch (...) {
    // Out of memory while writing: the request ends with what it has.
  }
}

}  // namespace pagelore
