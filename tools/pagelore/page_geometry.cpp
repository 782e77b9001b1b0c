#include "page_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "pages/page_tree.h"
#include "structure/pdf_object.h"

namespace pagelore::cli {

namespace {

// /MediaBox and /Rotate are inherited from the page tree; a /Parent chain
// that loops ends after this many steps.
constexpr int kMaxInheritSteps = 256;

TPDFObject* Inherited(TPDFDictionary* Page, const char* Key) {
  TPDFDictionary* node = Page;
  for (int steps = 0; node && steps <= kMaxInheritSteps; ++steps) {
    if (TPDFObject* v = DictGet(node, Key, true)) return v;
    node = DictGetAs<TPDFDictionary>(node, "Parent");
  }
  return nullptr;
}

double NumberAt(TPDFArray* A, int I) {
  TPDFNumeric* n = As<TPDFNumeric>(ResolveOnce(A->Items(I)));
  return n && std::isfinite(n->Value) ? n->Value : 0;
}

}  // namespace

TPageGeometry PageGeometryOf(TEngine& engine, int Page) {
  TPageGeometry g;
  engine.SelectPage(Page);
  // The engine's size first: it gives a page without a box the default one.
  g.Width = engine.PageWidth();
  g.Height = engine.PageHeight();
  g.X1 = g.Width;
  g.Y1 = g.Height;
  TPDFPageTree* tree = engine.CurrentPageTree();
  TPDFDictionary* page = tree ? tree->CurrentPage : nullptr;
  if (!page) return g;
  TPDFArray* box = As<TPDFArray>(Inherited(page, "MediaBox"));
  if (box && box->Count() >= 4) {
    const double a = NumberAt(box, 0), b = NumberAt(box, 1), c = NumberAt(box, 2), d = NumberAt(box, 3);
    g.X0 = std::min(a, c);
    g.Y0 = std::min(b, d);
    g.X1 = std::max(a, c);
    g.Y1 = std::max(b, d);
  }
  // A viewer takes only multiples of 90, negative ones turning the other way.
  if (TPDFNumeric* r = As<TPDFNumeric>(Inherited(page, "Rotate"))) {
    if (std::isfinite(r->Value) && std::fabs(r->Value) < 1e9 && std::fmod(r->Value, 90) == 0)
      g.Rotate = ((static_cast<int>(r->Value) % 360) + 360) % 360;
  }
  return g;
}

}  // namespace pagelore::cli
