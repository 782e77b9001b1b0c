// The contents a page draws besides its own, for both extractors: form
// XObjects invoked with Do and the appearance streams of its annotations.
// Which stream a Do operand or an annotation names, the resources that
// stream reads, and the bounds on how deep and how often a page may nest
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/graphics_state.h"
#include "structure/pdf_object.h"

namespace pagelore {

// Bounds on what one page may make an extractor do.
constexpr int kMaxFormDepth = 32;                               // nested forms and appearances
constexpr int64_t kMaxFormCalls = 100000;                       // forms and appearances read per page
constexpr uint64_t kMaxInterpretedBytes = uint64_t(512) << 20;  // content text read per page

// The forms and appearances being read, and what a page has spent.
class TPDFDocument;

class TNestedContentGuard {
 public:
  void Reset() {
    Active_.clear();
    Calls_ = 0;
    Bytes_ = 0;
  }
  // Whether Stream may be read now: not deeper than the bound, within the
  // page's budgets, and not already being read (a form that draws itself).
  bool MayEnter(const TPDFStream* Stream) const;
  void Enter(const TPDFStream* Stream) {
    ++Calls_;
    Active_.push_back(Stream);
  }
  void Leave() { Active_.pop_back(); }
  // Content text read, the page's own included.
  void CountBytes(uint64_t Bytes) { Bytes_ += Bytes; }
  // What is left of the byte budget.
  uint64_t BytesLeft() const { return Bytes_ < kMaxInterpretedBytes ? kMaxInterpretedBytes - Bytes_ : 0; }

 private:
  std::vector<const TPDFStream*> Active_;
  int64_t Calls_ = 0;
  uint64_t Bytes_ = 0;
};

// A name operand as the object parser reads it: "#xx" escapes decoded, up
// to the first delimiter, with its "/". Empty when the token is not a name.
std::string NameOperand(std::string_view Token);

// Six numbers of an array (resolved) as a matrix; false otherwise.
bool ReadMatrix(TPDFObject* Obj, TPDFMatrix& M);

// The form XObject that the operand of a Do names in Resources, or nil (a
// missing entry, an image, another subtype). Its /OC is for the caller.
TPDFStream* FormXObject(TPDFDictionary* Resources, std::string_view Operand);

// The resources a form or appearance stream reads: its own, else Inherited
// (those of the content that draws it) when its /Type is XObject or absent.
TPDFDictionary* NestedResources(const TPDFStream& Stream, TPDFDictionary* Inherited);

// What one item of a page's /Annots draws: the normal appearance (the one
// for its /AS state when there are several), unless the annotation is
// hidden or has no view, and only when its /Rect and the appearance's /BBox
// give a box. Placement maps the appearance's space onto the page (its
// /Matrix, then the fit of its box to /Rect). Stream is nil when the item
// draws nothing. Annotation is the item itself, whose /OC is for the caller.
struct TAnnotationAppearance {
  TPDFStream* Stream = nullptr;
  TPDFMatrix Placement;
  TPDFDictionary* Annotation = nullptr;
};
TAnnotationAppearance AnnotationAppearance(TPDFObject* Item);
// The annotation an item of /Annots is (a reference or the dictionary itself); nil otherwise.
TPDFDictionary* AnnotationOf(TPDFObject* Item);

// True when Text, the whole of an annotation object's text, shows that the
// object draws nothing: no appearance, and not a field or note that shows
// its text without one. False when that cannot be told from the bytes alone
// (escaped names, a subtype given by reference, a stream).
bool AnnotationTextDrawsNothing(std::string_view Text);
// As AnnotationOf, but nil without reading the object when Doc holds its
// text unread and that text draws nothing: most annotations are links, and
// reading each in full only to find no appearance costs more than the rest
// of the page's annotation work together.
TPDFDictionary* AnnotationToDraw(TPDFObject* Item, TPDFDocument* Doc);

}  // namespace pagelore
