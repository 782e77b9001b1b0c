#include "text/positional_text.h"

#include <algorithm>
#include <cmath>

#include "content/content_interpreter.h"
#include "funnel/funnel_output.h"
#include "funnel/layout.h"
#include "funnel/text_funnel.h"
#include "pages/page_tree.h"
#include "structure/document.h"

namespace pagelore {

namespace {

// A /Parent chain longer than this is a loop.
constexpr int kMaxBoxInheritance = 64;

// A page box, inherited from the page's ancestors: left, bottom, right, top.
bool PageBoxOf(TPDFDictionary* Page, std::string_view Key, double Box[4]) {
  TPDFDictionary* node = Page;
  for (int depth = 0; node && depth < kMaxBoxInheritance; ++depth) {
    if (TPDFArray* a = As<TPDFArray>(DictGet(node, Key, true))) {
      if (a->Count() != 4) return false;
      double v[4];
      for (int i = 0; i < 4; ++i) {
        TPDFNumeric* n = As<TPDFNumeric>(ResolveOnce(a->Items(i)));
        if (!n || !std::isfinite(n->Value)) return false;
        v[i] = n->Value;
      }
      Box[0] = std::min(v[0], v[2]), Box[1] = std::min(v[1], v[3]);
      Box[2] = std::max(v[0], v[2]), Box[3] = std::max(v[1], v[3]);
      return Box[2] > Box[0] && Box[3] > Box[1];
    }
    node = As<TPDFDictionary>(DictGet(node, "Parent", true));
  }
  return false;
}

// What a viewer shows of the page: the crop box inside the media box.
void SetVisibleBox(TPDFTextFunnel& F, TPDFDictionary* Page) {
  double media[4], crop[4];
  if (!PageBoxOf(Page, "MediaBox", media)) return;
  if (PageBoxOf(Page, "CropBox", crop)) {
    const double l = std::max(media[0], crop[0]), b = std::max(media[1], crop[1]);
    const double r = std::min(media[2], crop[2]), t = std::min(media[3], crop[3]);
    // A crop box beside the media box crops nothing sensible away.
    if (r > l && t > b) {
      F.SetPageBox(l, b, r, t);
      return;
    }
  }
  F.SetPageBox(media[0], media[1], media[2], media[3]);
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
                           std::u16string& Text) {
  Text.clear();
  if (Mode < 3 || Mode > 8) return;
  TPDFPageTree* tree = PageTreeOf(Doc);
  // A tree without a page has nothing to interpret.
  if (!tree || !tree->CurrentPage) return;
  TPDFTextFunnel funnel;
  Configure(funnel, Options, tree->BoxWidth() * Options.UnitScale, tree->BoxHeight() * Options.UnitScale, Mode);
  SetVisibleBox(funnel, tree->CurrentPage);
  // Every request starts without a font, as if the fonts were read afresh.
  Fonts.Fonts.CurrentFont = nullptr;
  try {
    TOptionalContent optionalContent(Doc.GetRoot());
    TPDFRenderer renderer(Fonts, funnel);
    renderer.SetOptionalContent(&optionalContent);
    renderer.SetCatalog(Doc.GetRoot());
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
