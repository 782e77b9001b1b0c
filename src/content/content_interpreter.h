// TPDFRenderer in text capture: interprets a page's content streams with a
// graphics and text state, following forms, marked content and annotation
// appearances, and hands every shown run to a text funnel. Nothing is
// painted: operators that only paint consume their operands and no more.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/content_limits.h"
#include "content/field_text.h"
#include "content/font_resource.h"
#include "content/nested_content.h"
#include "content/optional_content.h"
#include "content/text_showing.h"
#include "fonts/font_collection.h"
#include "graphics/graphics_state.h"
#include "graphics/text_colour.h"
#include "structure/document.h"

namespace pagelore {

class TPDFTextFunnel;
class TContentTokenizer;

// The fonts the interpreter reads: a collection that keeps /Differences of
// code-named fonts, and the records of fonts given as direct dictionaries
// (read once per dictionary: a record depends on nothing but its objects).
struct TInterpreterFonts {
  TInterpreterFonts() {
    Fonts.LoadFontPrograms = true;
    Fonts.KeepDifferences = true;
  }
  TPDFFontCollection Fonts;
  TDirectFontRecords DirectFonts;
};

class TPDFRenderer {
 public:
  TPDFRenderer(TInterpreterFonts& Fonts, TPDFTextFunnel& Funnel);
  ~TPDFRenderer();
  TPDFRenderer(const TPDFRenderer&) = delete;
  TPDFRenderer& operator=(const TPDFRenderer&) = delete;

  // Which optional content is shown (not owned); without one every group is on.
  void SetOptionalContent(TOptionalContent* Content) { OptionalContent_ = Content ? Content : &AllOn_; }
  // The document's catalog, whose form says how fields without appearances show.
  void SetCatalog(TPDFDictionary* Catalog);
  // The document the page is read from: its annotations that draw nothing are
  // told from their text, unread. Nil: every annotation is read.
  void SetDocument(TPDFDocument* Document) { Document_ = Document; }
  // What decoding the content may cost (the document's limits).
  void SetDecodeLimits(const TDecodeLimits& Limits) { Limits_ = Limits; }
  // The page's content, then its annotation appearances, into the funnel.
  void RenderPage(TPDFDictionary* Page);
  // The fault that ended the last interpretation; empty when none.
  const std::string& RenderError() const { return RenderError_; }

 private:
  struct TInterpretation;

  void InterpretContent(TPDFObject* Content, const TPDFGraphicsState* Pending, TPDFGraphicsState* Final);
  void Run(TInterpretation& I);
  void Dispatch(TInterpretation& I, std::string_view Op);
  void SelectFont(const TPDFGraphicsState& State, TPDFDictionary* Resources);
  void Save(TInterpretation& I);
  void Restore(TInterpretation& I);
  void ApplyExtGState(TInterpretation& I, std::string_view Name);
  void DrawXObject(TInterpretation& I, std::string_view Name);
  // Properties is a name of the resources' /Properties, or the text of a dictionary given in place.
  void BeginMarkedContent(TInterpretation& I, std::string_view Tag, std::string_view Properties);
  void EndMarkedContent(TInterpretation& I);
  void Show(TInterpretation& I);
  void RenderAnnotations(TPDFDictionary* Page, TPDFDictionary* PageResources, const TPDFGraphicsState& PageState);
  // The text of an annotation without an appearance, placed in its rectangle.
  void RenderFieldText(const TFieldText& Field);
  bool OptionalContentVisibility(TPDFObject* Entry, bool Visible);

  TInterpreterFonts& FontSet_;
  TPDFFontCollection& Fonts_;
  TPDFTextFunnel& Funnel_;
  TPDFColorSpaces ColorSpaces_;
  TPDFMatrix CTM_;
  TPDFDictionary* InheritedResources_ = nullptr;
  std::string RenderError_;
  TNestedContentGuard Guard_;
  uint64_t InlineInflateBudget_ = 0;
  TDecodeLimits Limits_;
  TOptionalContent AllOn_{nullptr};
  TOptionalContent* OptionalContent_ = &AllOn_;
  TTextShowingScratch Scratch_;
  bool NeedAppearances_ = false;
  TPDFDocument* Document_ = nullptr;
  TPDFDictionary* FormFonts_ = nullptr;  // /AcroForm /DR /Font
  // The record a font name selected in a set of resources, found again
  // without the lookups: pages switch fonts every few words, and every Q
  // selects the font it restores. A record never changes within a request.
  struct TFontChoice {
    const TPDFDictionary* Resources = nullptr;
    std::string Name;
    TPDFFontCollectionData* Record = nullptr;
  };
  static constexpr size_t kFontChoices = 64;
  std::array<TFontChoice, kFontChoices> FontChoices_;
};

}  // namespace pagelore
