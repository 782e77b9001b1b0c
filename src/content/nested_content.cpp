/*
 * Turns what a page names, a Do operand or an item of its annotation list, into the stream to
 * interpret, and limits how such streams nest. For a form, the operand is decoded to a name and
 * looked up in the current resources. For an annotation, a cheap scan of the raw object text can
 * rule it out before the object is resolved. Otherwise its appearance is chosen and a placement
 * matrix computed. Lookups report failure as null, false or an empty result, so a malformed entry
 * is simply not drawn. The guard only answers whether a stream may be entered; its caller pairs
 * Enter with Leave.
 */
#include "content/nested_content.h"

#include <algorithm>

#include "structure/document.h"
#include "structure/indirect_reader.h"
#include "structure/parser.h"

namespace pagelore {

namespace {

// The count must match exactly. On failure Out may already be partly filled, so callers discard
// it.
bool Numbers(TPDFArray* A, double* Out, int32_t N) {
  if (!A || A->Count() != N) return false;
  for (int32_t i = 0; i < N; ++i) {
    TPDFNumeric* n = As<TPDFNumeric>(ResolveOnce(A->Items(i)));
    if (!n) return false;
    Out[i] = n->Value;
  }
  return true;
}

}  // namespace

bool TNestedContentGuard::MayEnter(const TPDFStream* Stream) const {
  if (static_cast<int>(Active_.size()) >= kMaxFormDepth || Calls_ >= kMaxFormCalls) return false;
  if (Bytes_ >= kMaxInterpretedBytes) return false;
  // Streams are compared by address, and the depth bound checked above keeps this scan short.
  return std::find(Active_.begin(), Active_.end(), Stream) == Active_.end();
}

std::string NameOperand(std::string_view Token) {
  if (Token.size() < 2 || Token[0] != '/') return {};
  std::string out = "/";
  for (size_t k = 1; k < Token.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(Token[k]);
    if (IsPDFWhitespace(c) || IsPDFDelimiter(c)) break;
    // "/A#42" becomes "/AB": 4 << 4 | 2 is 0x42. A '#' without two hex digits after it stays as it
    // is, and a decoded byte is not tested as a delimiter, so "#20" puts a space in the name.
    if (c == '#' && k + 2 < Token.size()) {
      int hi = HexValue(static_cast<unsigned char>(Token[k + 1])),
          lo = HexValue(static_cast<unsigned char>(Token[k + 2]));
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi << 4 | lo);
        k += 2;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

bool ReadMatrix(TPDFObject* Obj, TPDFMatrix& M) {
  double v[6];
  // Reading into a local array first leaves M untouched on failure.
  if (!Numbers(As<TPDFArray>(ResolveOnce(Obj)), v, 6)) return false;
  M = {v[0], v[1], v[2], v[3], v[4], v[5]};
  return true;
}

TPDFStream* FormXObject(TPDFDictionary* Resources, std::string_view Operand) {
  std::string name = NameOperand(Operand);
  TPDFDictionary* xobjects = As<TPDFDictionary>(DictGet(Resources, "XObject", true));
  if (name.empty() || !xobjects) return nullptr;
  // The dictionary is searched without the leading slash that NameOperand keeps.
  TPDFStream* form = As<TPDFStream>(DictGet(xobjects, std::string_view(name).substr(1), true));
  if (!form || !form->Dictionary || DictGetName(form->Dictionary, "Subtype", true) != "Form") return nullptr;
  return form;
}

TPDFDictionary* NestedResources(const TPDFStream& Stream, TPDFDictionary* Inherited) {
  // An entry that is present but not a dictionary gives null; it does not fall back to Inherited.
  if (TPDFObject* r = Stream.Dictionary ? Stream.Dictionary->Get("Resources") : nullptr)
    return As<TPDFDictionary>(ResolveOnce(r));
  std::string_view type = DictGetType(Stream.Dictionary);
  return type == "XObject" || type.empty() ? Inherited : nullptr;
}

TPDFDictionary* AnnotationOf(TPDFObject* Item) {
  // Writers also put annotation dictionaries straight into /Annots.
  if (TPDFIndRef* ref = As<TPDFIndRef>(Item)) return As<TPDFDictionary>(ResolveRef(ref));
  return As<TPDFDictionary>(Item);
}

bool AnnotationTextDrawsNothing(std::string_view Text) {
  // Every name below is spelt out, so an escape could hide any of them.
  if (Text.find('#') != std::string_view::npos) return false;
  // These match as bare substrings, so a longer name or a string containing one also returns
  // false, which costs only a full read.
  for (std::string_view word : {"/AP", "Widget", "FreeText", "stream"})
    if (Text.find(word) != std::string_view::npos) return false;
  // A subtype by reference could name a field or a note.
  constexpr std::string_view kSubtype = "/Subtype";
  // Every occurrence must pass: "/Subtype /Link" does, "/Subtype 12 0 R" does not.
  for (size_t at = Text.find(kSubtype); at != std::string_view::npos; at = Text.find(kSubtype, at + 1)) {
    size_t next = at + kSubtype.size();
    while (next < Text.size() && IsPDFWhitespace(static_cast<unsigned char>(Text[next]))) ++next;
    if (next >= Text.size() || Text[next] != '/') return false;
  }
  return true;
}

TPDFDictionary* AnnotationToDraw(TPDFObject* Item, TPDFDocument* Doc) {
  TPDFIndRef* ref = As<TPDFIndRef>(Item);
  // An object number means something only in the document that owns the reference.
  if (Doc && ref && ref->Owner == &Doc->Objects() && Doc->Text().Held()) {
    const TPDFIndObj* r = Doc->FindIndObj(ref->ObjNum);
    // Only an object that a read would take from the file text as it stands:
    // a header elsewhere sends the read looking for the object.
    if (r && !r->Loaded && !r->Compressed && !r->Made && r->Offset > 0 && r->TextLength > 0 &&
        r->Offset < Doc->Text().Size()) {
      std::string unused;
      const std::string_view text = Doc->Text().Slice(r->Offset, r->TextLength, unused);
      // Null is returned early only here; any doubt falls through to the full read.
      if (IndirectHeaderMatches(text, r->ObjNum, r->GenNum) && AnnotationTextDrawsNothing(text)) return nullptr;
    }
  }
  return AnnotationOf(Item);
}

TAnnotationAppearance AnnotationAppearance(TPDFObject* Item) {
  TPDFDictionary* annot = AnnotationOf(Item);
  if (!annot) return {};
  int64_t flags = 0;
  if (TPDFNumeric* f = As<TPDFNumeric>(DictGet(annot, "F", true))) flags = f->AsInteger();
  if (flags & (2 | 32)) return {};  // hidden, no view
  double rect[4];
  if (!Numbers(As<TPDFArray>(DictGet(annot, "Rect", true)), rect, 4)) return {};
  // The rectangle may give its opposite corners in either order.
  const double xmin = std::min(rect[0], rect[2]), xmax = std::max(rect[0], rect[2]);
  const double ymin = std::min(rect[1], rect[3]), ymax = std::max(rect[1], rect[3]);
  TPDFDictionary* ap = As<TPDFDictionary>(DictGet(annot, "AP", true));
  if (!ap) return {};
  // Fetched unresolved, because a stream is accepted only through a reference, here and in the
  // state dictionary.
  TPDFObject* normal = ap->Get("N");
  TPDFStream* appearance = nullptr;
  if (TPDFIndRef* nref = As<TPDFIndRef>(normal)) appearance = As<TPDFStream>(ResolveRef(nref));
  if (!appearance) {
    if (TPDFDictionary* states = As<TPDFDictionary>(ResolveOnce(normal))) {
      if (TPDFName* as = As<TPDFName>(DictGet(annot, "AS", true)))
        if (TPDFIndRef* sref = As<TPDFIndRef>(states->Get(as->Value))) appearance = As<TPDFStream>(ResolveRef(sref));
    }
  }
  if (!appearance || !appearance->Dictionary) return {};
  double bbox[4];
  if (!Numbers(As<TPDFArray>(DictGet(appearance->Dictionary, "BBox", true)), bbox, 4)) return {};
  TPDFMatrix M;
  if (!ReadMatrix(appearance->Dictionary->Get("Matrix"), M)) M = TPDFMatrix{};
  const double ax = M.X(bbox[0], bbox[1]), ay = M.Y(bbox[0], bbox[1]);
  const double bx = M.X(bbox[2], bbox[3]), by = M.Y(bbox[2], bbox[3]);
  const double x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
  // Written as a negated test so that NaN is refused along with empty boxes, before the divisions
  // below.
  if (!(x1 - x0 > 0 && y1 - y0 > 0)) return {};
  // With x from 10 to 110 fitted to 100 to 300, sx is 2 and the shift is 100 - 10 * 2 = 80, so 10
  // lands on 100 and 110 on 300.
  const double sx = (xmax - xmin) / (x1 - x0), sy = (ymax - ymin) / (y1 - y0);
  const TPDFMatrix A{sx, 0, 0, sy, xmin - x0 * sx, ymin - y0 * sy};
  return {appearance, Multiply(M, A), annot};
}

}  // namespace pagelore
