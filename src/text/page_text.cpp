#include "text/page_text.h"

#include "fonts/font_collection.h"
#include "pages/page_tree.h"
#include "structure/document.h"
#include "text/content_interpreter.h"
#include "text/direct_extractor.h"
#include "text/positional_text.h"

namespace pagelore {

namespace {

// A document with more fonts than this has its interpreter's fonts read
// again rather than keeping every record (each takes some kilobytes).
constexpr size_t kMaxCachedInterpreterFonts = 4096;

// The fonts of a document, read once and then reused by every request: a
// font record depends on nothing but the font's objects and the two flags
// of its collection, so a later request finds exactly the record it would
// have read again. The interpreter keeps /Differences that the direct
// extractor sets aside, so each has a collection of its own.
struct TFontCache final : TDocumentExtension {
  TPDFFontCollection Fonts;
  std::unique_ptr<TInterpreterFonts> InterpreterFonts;
};

TFontCache& CacheOf(TPDFDocument& Doc) {
  std::unique_ptr<TDocumentExtension>& slot = Doc.TextCache();
  if (!slot) {
    auto cache = std::make_unique<TFontCache>();
    cache->Fonts.LoadFontPrograms = true;
    slot = std::move(cache);
  }
  return *static_cast<TFontCache*>(slot.get());
}

TPDFFontCollection& FontsOf(TPDFDocument& Doc) {
  TPDFFontCollection& fonts = CacheOf(Doc).Fonts;
  fonts.CurrentFont = nullptr;  // every request starts without a font
  return fonts;
}

TInterpreterFonts& InterpreterFontsOf(TPDFDocument& Doc) {
  TFontCache& cache = CacheOf(Doc);
  if (cache.InterpreterFonts && cache.InterpreterFonts->Fonts.Records.size() > kMaxCachedInterpreterFonts)
    cache.InterpreterFonts.reset();  // its direct-font records go with it
  if (!cache.InterpreterFonts) cache.InterpreterFonts = std::make_unique<TInterpreterFonts>();
  return *cache.InterpreterFonts;
}

}  // namespace

void ExtractPageText(TPDFDocument& Doc, int Mode, std::u16string& Text) {
  Text.clear();
  if (Mode < 0 || Mode > 8) return;
  if (Mode > 2) {
    ExtractPositionalText(Doc, InterpreterFontsOf(Doc), Doc.TextOptions(), Mode, Text);
    return;
  }
  TPDFPageTree* tree = PageTreeOf(Doc);
  // A tree without a page has no resources to read fonts from.
  if (!tree || !tree->CurrentPage) return;
  std::string content;
  for (TPDFStream* s : tree->ContentStreams) {
    content += ' ';
    if (s) content += s->DecodeStream();
  }
  if (Mode == 1) Mode = 0;
  TPDFExtractor extractor(tree->GetResources(), FontsOf(Doc));
  Text = extractor.ExtractText(content, Mode);
}

}  // namespace pagelore
