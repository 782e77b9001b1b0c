// TPDFExtractor: page text modes 0 and 2 by one scan of the page's content
// text, guessing spaces and line breaks from the text-positioning operators.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/font_resource.h"
#include "content/optional_content.h"
#include "structure/pdf_object.h"

namespace pagelore {

class TPDFDocument;

class TPDFFontCollection;

// A page's text stops growing at about this many UTF-16 units, and a pending
// TJ array keeps at most this many parts: far above real pages, they bound
// what a small hostile content stream can ask for (one code can stand for
// hundreds of units, one record line repeats a long font name).
constexpr size_t kMaxPageTextUnits = size_t(64) << 20;
constexpr size_t kMaxTJParts = size_t(1) << 20;

class TPDFExtractor {
 public:
  // DirectFonts keeps the records of fonts given as dictionaries in /Font
  // (with the collection, when that outlives the extractor); nil: the
  // extractor's own.
  TPDFExtractor(TPDFDictionary* Resources, TPDFFontCollection& FontCollection,
                TDirectFontRecords* DirectFonts = nullptr);

  // Mode 0: running text; mode 2: one record line per shown string; any other: empty.
  std::u16string ExtractText(std::string_view Content, int Mode);

  // The page whose annotation appearances are scanned after its content; nil: none.
  void SetPage(TPDFDictionary* Page) { Page_ = Page; }
  // The document's catalog, whose optional-content configuration hides
  // marked content, forms and annotations; nil: everything is shown.
  void SetCatalog(TPDFDictionary* Catalog) { Catalog_ = Catalog; }
  TPDFDictionary* Catalog() const { return Catalog_; }
  // The document the page is read from, for its annotations (see
  // AnnotationToDraw); nil: every annotation is read.
  void SetDocument(TPDFDocument* Document) { Document_ = Document; }
  TPDFDocument* Document() const { return Document_; }
  // Read on first use: most pages never ask.
  TOptionalContent& OptionalContent();

  // /BaseFont of the font resource Name (cached; empty when any step is missing),
  // of the page's resources or of a form's.
  const std::string& LookupBaseFont(std::string_view Name);
  const std::string& LookupBaseFont(TPDFDictionary* Resources, std::string_view Name);
  // The /Font entry Name when it is an indirect reference, else nil.
  TPDFIndRef* FontRefByName(std::string_view Name) const;
  TPDFDictionary* PageResources() const { return PageResources_; }
  TDirectFontRecords& DirectFonts() { return DirectFonts_; }

 private:
  TPDFDictionary* PageResources_;
  TPDFDictionary* Page_ = nullptr;
  TPDFDictionary* Catalog_ = nullptr;
  TPDFDocument* Document_ = nullptr;
  std::optional<TOptionalContent> OptionalContent_;
  TPDFFontCollection& FontCollection_;
  TDirectFontRecords OwnDirectFonts_;
  TDirectFontRecords& DirectFonts_;
  TPDFDictionary* FontResources_ = nullptr;
  // Keys compare without regard to case.
  std::unordered_map<std::string, std::string> FontNameCache_;
};

// The finishing steps of the extracted text: "CR LF space CR LF" loses its
// first three characters, runs of three or more line breaks shrink by two until
// fewer than three remain, U+0000 becomes a space, spaces are trimmed from both
// ends. One pass over the text, the same result as the repeated
// first-occurrence edits.
void FinishExtractedText(std::u16string& Text);

// x, y and sizes in record lines: two decimals, trailing zeros dropped.
std::string TwoDecimalText(double Value);

}  // namespace pagelore
