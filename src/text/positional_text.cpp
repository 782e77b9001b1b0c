#include "text/positional_text.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "content/content_interpreter.h"
#include "funnel/funnel_output.h"
#include "funnel/layout.h"
#include "funnel/text_funnel.h"
#include "graphics/page_box.h"
#include "pages/page_tree.h"
#include "structure/document.h"

namespace pagelore {

namespace {

// What a viewer shows of the page: the crop box inside the media box.
void SetVisibleBox(TPDFTextFunnel& F, TPDFDictionary* Page) {
  TPageBox box;
  if (VisiblePageBox(Page, box)) F.SetPageBox(box.Left, box.Bottom, box.Right, box.Top);
}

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
  if (Mode == 8) {
    // Plain text: one line whatever the font, size or colour of its runs,
    // measured by their baselines (no box is written).
    F.DisregardFont = F.DisregardColour = F.DropDescenders = true;
    F.PlainLines = true;
  }
  if (O.AreaEnabled) F.SetCaptureArea(O.AreaX, O.AreaY, O.AreaWidth, O.AreaHeight);
  F.OneItemPerWord = Mode == 4 || Mode == 6;
  F.EmitCharWidths = Mode == 5 || Mode == 6;
}

}  // namespace

void ExtractPositionalText(TPDFDocument& Doc, TInterpreterFonts& Fonts, const TTextOptions& Options, int Mode,
                           std::u16string& Text, TPDFTextFunnel* Funnel, TBlockRecordSink* Sink) {
  Text.clear();
  if (Mode < 3 || Mode > 8) return;
  TPDFPageTree* tree = PageTreeOf(Doc);
  // A tree without a page has nothing to interpret.
  if (!tree || !tree->CurrentPage) return;
  std::optional<TPDFTextFunnel> own;
  TPDFTextFunnel& funnel = Funnel ? *Funnel : own.emplace();
  funnel.Reset();
  Configure(funnel, Options, tree->BoxWidth() * Options.UnitScale, tree->BoxHeight() * Options.UnitScale, Mode);
  SetVisibleBox(funnel, tree->CurrentPage);
  // Every request starts without a font, as if the fonts were read afresh.
  Fonts.Fonts.CurrentFont = nullptr;
  try {
    TOptionalContent optionalContent(Doc.GetRoot());
    TPDFRenderer renderer(Fonts, funnel);
    renderer.SetOptionalContent(&optionalContent);
    renderer.SetCatalog(Doc.GetRoot());
    renderer.SetDocument(&Doc);
    renderer.SetDecodeLimits(Doc.DecodeLimits());
    renderer.RenderPage(tree->CurrentPage);
    if (Mode == 7) {
      AnalyseLayout(funnel);
      FormatLayout(funnel, Text);
    } else if (Mode == 8) {
      FormatPlainBlocks(funnel, Text);
    } else if (Sink) {
      Sink->TakeBlocks(funnel);
    } else {
      FormatBlockList(funnel, Text);
    }
  } catch (const std::bad_alloc&) {
    throw;  // reported by the request, never passed off as a page without text
  } catch (...) {
    // Any other fault while writing: the request ends with what it has.
  }
}

}  // namespace pagelore
