// The direct extractor's nested content: forms drawn with Do, the
// appearances of the page's annotations, and marked content that optional
// content hides.
#include <algorithm>

#include "content/actual_text.h"
#include "content/content_limits.h"
#include "structure/parser.h"
#include "structure/stream_decode.h"
#include "text/direct_scan.h"

namespace pagelore {

// Do: a form's text, scanned like the page's from where a fresh text
// matrix starts, in the text state that draws it, placed by its /Matrix.
void TDirectScan::DrawForm(std::string_view Operand) {
  TPDFStream* form = FormXObject(Resources, Operand);
  if (!form || !FormShown(*form)) return;
  TPDFMatrix placement = CTM;
  if (TPDFMatrix m; form->Dictionary && ReadMatrix(form->Dictionary->Get("Matrix"), m)) placement = Multiply(m, CTM);
  Nested(*form, Resources, placement);
}

// Optional content: whether the form's /OC lets it draw.
bool TDirectScan::FormShown(const TPDFStream& Form) {
  if (Hidden) return false;
  TPDFObject* oc = Form.Dictionary ? Form.Dictionary->Get("OC") : nullptr;
  return !oc || Owner.OptionalContent().IsVisible(oc);
}

// BMC and BDC open a marked section; one tagged /OC whose group or
// membership is off hides what it draws, nested sections included.
// A span with /ActualText, of the outermost such span only, gives its text
// for the glyphs it shows.
void TDirectScan::BeginMarked(bool WithProperties) {
  const bool wasHidden = Hidden;
  Marked.push_back(Hidden);
  if (WithProperties && !Hidden && H[1] == "/OC" && H[0].size() > 1 && H[0][0] == '/') {
    TPDFDictionary* props = As<TPDFDictionary>(DictGet(Resources, "Properties", true));
    std::string storage;
    TPDFObject* entry = props ? props->Get(NameTokenKey(H[0], storage)) : nullptr;
    if (entry && !Owner.OptionalContent().IsVisible(entry)) Hidden = true;
  }
  if (Hidden && !wasHidden) HiddenFrom = Out.size();
  if (WithProperties && !Span.Active && ActualTextOf(Span.Text)) {
    Span.Active = true;
    Span.HaveGlyph = false;
    Span.Depth = Marked.size();
  }
}

// The /ActualText of the properties before BDC: a name of the resources'
// /Properties, or a property list given in place.
bool TDirectScan::ActualTextOf(std::u16string& Text) {
  if (H[0].size() > 1 && H[0][0] == '/') {
    TPDFDictionary* props = As<TPDFDictionary>(DictGet(Resources, "Properties", true));
    std::string storage;
    return props && NamedActualText(props->Get(NameTokenKey(H[0], storage)), Text);
  }
  if (DictOpen == std::string_view::npos || H[0].empty()) return false;
  const size_t end = static_cast<size_t>(H[0].data() - C.data()) + H[0].size();
  return end > DictOpen && end <= C.size() && InlineActualText(C.substr(DictOpen, end - DictOpen), Text);
}

bool TDirectScan::BeginShownText(bool OnPage, double AtX, double AtY) {
  if (!OnPage) {
    if (Mode == 0 && WrittenEnd < Out.size()) Out.resize(WrittenEnd);
    return false;
  }
  if (!Span.Active) return true;
  if (!Span.HaveGlyph) {
    Span.HaveGlyph = true;
    if (Mode == 0) BreakIfPending();
    Span.From = Out.size();
    Span.X = AtX;
    Span.Y = AtY;
    Span.FontSize = FontSize;
    Span.Color = FillColorText;
    Span.FontName = FontNameWide;
  }
  return false;
}

// The span's text stands where its first glyph stood, for all its glyphs
// (and for the spaces and line breaks their moves made); a span that
// showed nothing writes nothing.
void TDirectScan::FinishSpan() {
  if (!Span.Active) return;
  Span.Active = false;
  if (!Span.HaveGlyph || Span.Text.empty() || Span.From > Out.size()) return;
  Out.resize(Span.From);
  if (Mode == 0) {
    Out += Span.Text;
    WrittenEnd = Out.size();
  } else if (Mode == 2) {
    // The record of the span's first glyph, with its font and colour.
    std::swap(FontSize, Span.FontSize);
    std::swap(FillColorText, Span.Color);
    std::swap(FontNameWide, Span.FontName);
    RecordLine(Span.Text, Span.X, Span.Y);
    std::swap(FontSize, Span.FontSize);
    std::swap(FillColorText, Span.Color);
    std::swap(FontNameWide, Span.FontName);
  }
}

// EMC: what the hidden section wrote (its text, and the spaces and line
// breaks its moves made) is taken back; the positions it set stay.
void TDirectScan::EndMarked() {
  if (Marked.empty()) return;
  if (Span.Active && Marked.size() == Span.Depth) FinishSpan();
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
  const bool needAppearances = FormNeedsAppearances(Owner.Catalog());
  TFieldText field;
  for (TPDFObject* item : annots->ItemVector()) {
    if (Out.size() >= kMaxPageTextUnits) break;
    TPDFDictionary* annotation = AnnotationToDraw(item, Owner.Document());
    if (!annotation) continue;
    if (TextWithoutAppearance(annotation, needAppearances, field)) {
      if (TPDFObject* oc = annotation->Get("OC"); !oc || Owner.OptionalContent().IsVisible(oc)) FieldLines(field);
      continue;
    }
    TAnnotationAppearance appearance = AnnotationAppearance(item);
    if (!appearance.Stream) continue;
    if (TPDFObject* oc = appearance.Annotation->Get("OC"); oc && !Owner.OptionalContent().IsVisible(oc)) continue;
    // Each placed on the page from the page's own space.
    Nested(*appearance.Stream, pageResources, appearance.Placement);
  }
}

// A field's value, or a note's text, without an appearance: mode 0 puts its
// lines on lines of their own, mode 2 writes a record for each.
void TDirectScan::FieldLines(const TFieldText& Field) {
  const TDirectScanState saved = *this;
  FontSize = Field.FontSize;
  const uint32_t c = Field.Colour;
  SetColor(double(c >> 16 & 0xFF) / 255, double(c >> 8 & 0xFF) / 255, double(c & 0xFF) / 255);
  static const std::u16string kHelvetica = u"Helvetica";
  FontNameWide = &kHelvetica;
  double y = Field.Top - Field.FontSize;
  for (const std::u16string& line : Field.Lines) {
    if (Mode == 0) {
      if (!Out.empty() && !EndsWithCrLf(Out)) Out += kCrLf;
      Out += line;
      Out += kCrLf;
    } else if (Mode == 2) {
      RecordLine(line, Field.Left + 2, y);
    }
    y -= Field.FontSize * 1.15;
  }
  static_cast<TDirectScanState&>(*this) = saved;
}

// Scans Stream as nested content: its own resources or Inherited, its own
// tokens and operands, drawn by Placement; the positions, matrices, text
// state, font and pending strings of the content that draws it come back
// afterwards. In mode 0 its text stands on lines of its own.
void TDirectScan::Nested(TPDFStream& Stream, TPDFDictionary* Inherited, const TPDFMatrix& Placement) {
  if (!Guard.MayEnter(&Stream)) return;
  std::string data = DecodeStream(&Stream, std::min<uint64_t>(Guard.BytesLeft(), kMaxPageContentSize));
  Guard.CountBytes(data.size());
  Guard.Enter(&Stream);
  const TDirectScanState saved = *this;
  TPDFFontCollectionData* font = Fonts.CurrentFont;
  const std::string_view outerC = C;
  const size_t outerPos = Pos;
  const THistory outerH = H;
  TPDFDictionary* const outerResources = Resources;
  TPDFDictionary* const outerFontDict = FontDict;
  std::string outerShown;
  TJPartList outerParts;
  outerShown.swap(ShownBytes);
  std::swap(outerParts, TJParts);
  const bool outerBreak = BreakPending;
  const size_t before = Out.size();
  // Marked sections, replacement text and q and Q pair up within one content.
  std::vector<bool> outerMarked;
  outerMarked.swap(Marked);
  TSpan outerSpan;
  std::swap(outerSpan, Span);
  std::vector<TPDFMatrix> outerSaved;
  outerSaved.swap(SavedCTMs);
  const size_t outerOverflow = SavedOverflow;
  SavedOverflow = 0;
  const size_t outerDictOpen = DictOpen;
  DictOpen = std::string_view::npos;

  X = Y = LineX = LineY = TJStartX = 0;
  TmScale = 1.0;
  YSign = 1.0;
  CTM = Placement;
  Tm = Tlm = TPDFMatrix{};
  SetRef(Tm, 0);
  C = data;
  L = data.size();
  Pos = 0;
  H = THistory{};
  Resources = NestedResources(Stream, Inherited);
  FontDict = As<TPDFDictionary>(DictGet(Resources, "Font", true));
  BreakPending = true;
  ScanContent();
  FinishSpan();

  BreakPending = Out.size() != before || outerBreak;
  static_cast<TDirectScanState&>(*this) = saved;
  Fonts.CurrentFont = font;
  C = outerC;
  L = C.size();
  Pos = outerPos;
  H = outerH;
  Resources = outerResources;
  FontDict = outerFontDict;
  ShownBytes.swap(outerShown);
  std::swap(TJParts, outerParts);
  // A section left open hides nothing past the content's end.
  if (Hidden && HiddenFrom < Out.size()) Out.resize(HiddenFrom);
  Hidden = false;
  Marked.swap(outerMarked);
  std::swap(outerSpan, Span);
  SavedCTMs.swap(outerSaved);
  SavedOverflow = outerOverflow;
  DictOpen = outerDictOpen;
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
