// The direct extractor's nested content: forms drawn with Do, the
// appearances of the page's annotations, and marked content that optional
// content hides.
#include <algorithm>

#include "content/content_limits.h"
#include "structure/stream_decode.h"
#include "text/direct_scan.h"

namespace pagelore {

// Do: a form's text, scanned like the page's (without matrices) from where
// a fresh text matrix starts, in the text state that draws it.
void TDirectScan::DrawForm(std::string_view Operand) {
  TPDFStream* form = FormXObject(Resources, Operand);
  if (form && FormShown(*form)) Nested(*form, Resources);
}

// Optional content: whether the form's /OC lets it draw.
bool TDirectScan::FormShown(const TPDFStream& Form) {
  if (Hidden) return false;
  TPDFObject* oc = Form.Dictionary ? Form.Dictionary->Get("OC") : nullptr;
  return !oc || Owner.OptionalContent().IsVisible(oc);
}

// BMC and BDC open a marked section; one tagged /OC whose group or
// membership is off hides what it draws, nested sections included.
void TDirectScan::BeginMarked(bool WithProperties) {
  const bool wasHidden = Hidden;
  Marked.push_back(Hidden);
  if (WithProperties && !Hidden && H[1] == "/OC" && H[0].size() > 1 && H[0][0] == '/') {
    TPDFDictionary* props = As<TPDFDictionary>(DictGet(Resources, "Properties", true));
    TPDFObject* entry = props ? props->Get(H[0].substr(1)) : nullptr;
    if (entry && !Owner.OptionalContent().IsVisible(entry)) Hidden = true;
  }
  if (Hidden && !wasHidden) HiddenFrom = Out.size();
}

// EMC: what the hidden section wrote (its text, and the spaces and line
// breaks its moves made) is taken back; the positions it set stay.
void TDirectScan::EndMarked() {
  if (Marked.empty()) return;
  const bool wasHidden = Hidden;
  Hidden = Marked.back();
  Marked.pop_back();
  if (wasHidden && !Hidden && HiddenFrom < Out.size()) Out.resize(HiddenFrom);
}

// The appearances that the page's annotations draw, after its content,
// each from the text state in which the page's content ended.
void TDirectScan::ScanAnnotations(TPDFDictionary* Page) {
  TPDFArray* annots = As<TPDFArray>(DictGet(Page, "Annots", true));
  if (!annots) return;
  TPDFDictionary* pageResources = Owner.PageResources();
  for (TPDFObject* item : annots->ItemVector()) {
    if (Out.size() >= kMaxPageTextUnits) break;
    TAnnotationAppearance appearance = AnnotationAppearance(item);
    if (!appearance.Stream) continue;
    if (TPDFObject* oc = appearance.Annotation->Get("OC"); oc && !Owner.OptionalContent().IsVisible(oc)) continue;
    Nested(*appearance.Stream, pageResources);
  }
}

// Scans Stream as nested content: its own resources or Inherited, its own
// tokens and operands; the positions, text state, font and pending
// strings of the content that draws it come back afterwards. In mode 0 its
// text stands on lines of its own.
void TDirectScan::Nested(TPDFStream& Stream, TPDFDictionary* Inherited) {
  if (!Guard.MayEnter(&Stream)) return;
  std::string data = DecodeStream(&Stream, std::min<uint64_t>(Guard.BytesLeft(), kMaxPageContentSize));
  Guard.CountBytes(data.size());
  Guard.Enter(&Stream);
  const TDirectScanState saved = *this;
  TPDFFontCollectionData* font = Fonts.CurrentFont;
  const std::string_view outerC = C;
  const size_t outerPos = Pos;
  std::string_view outerH[6];
  std::copy(std::begin(H), std::end(H), outerH);
  TPDFDictionary* const outerResources = Resources;
  TPDFDictionary* const outerFontDict = FontDict;
  std::string outerShown;
  std::vector<TJPart> outerParts;
  outerShown.swap(ShownBytes);
  outerParts.swap(TJParts);
  const bool outerBreak = BreakPending;
  const size_t before = Out.size();
  // Marked sections pair up within one content.
  std::vector<bool> outerMarked;
  outerMarked.swap(Marked);

  X = Y = LineX = LineY = PrevX = PrevY = TJStartX = 0;
  TmScale = 1.0;
  YSign = 1.0;
  C = data;
  L = data.size();
  Pos = 0;
  std::fill(std::begin(H), std::end(H), std::string_view());
  Resources = NestedResources(Stream, Inherited);
  FontDict = As<TPDFDictionary>(DictGet(Resources, "Font", true));
  BreakPending = true;
  ScanContent();

  BreakPending = Out.size() != before || outerBreak;
  static_cast<TDirectScanState&>(*this) = saved;
  Fonts.CurrentFont = font;
  C = outerC;
  L = C.size();
  Pos = outerPos;
  std::copy(std::begin(outerH), std::end(outerH), H);
  Resources = outerResources;
  FontDict = outerFontDict;
  ShownBytes.swap(outerShown);
  TJParts.swap(outerParts);
  // A section left open hides nothing past the content's end.
  if (Hidden && HiddenFrom < Out.size()) Out.resize(HiddenFrom);
  Hidden = false;
  Marked.swap(outerMarked);
  Guard.Leave();
}

// Mode 0: text that follows a form's or appearance's text, or starts one,
// begins a line.
void TDirectScan::BreakIfPending() {
  if (!BreakPending) return;
  BreakPending = false;
  if (!Out.empty() && !EndsWithCrLf(Out)) Out += kCrLf;
}

}  // namespace pagelore
