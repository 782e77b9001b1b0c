#include "text/page_text.h"

#include <algorithm>

#include "content/content_interpreter.h"
#include "content/content_limits.h"
#include "fonts/font_collection.h"
#include "funnel/text_funnel.h"
#include "pages/page_tree.h"
#include "structure/document.h"
#include "structure/stream_decode.h"
#include "text/direct_extractor.h"
#include "text/positional_text.h"

namespace pagelore {

namespace {

// Far above any real document: a hostile one can name any number of fonts,
// and each record takes some kilobytes.
constexpr size_t kMaxFontsPerRequest = 4096;
constexpr size_t kMaxCachedFonts = 4096;
// Decoded font streams: per request, and what the cache may hold on to.
constexpr size_t kMaxFontDataPerRequest = size_t(256) << 20;
constexpr size_t kMaxCachedFontData = size_t(256) << 20;
// A document with more fonts than this has its interpreter's fonts read
// again rather than keeping every record (each takes some kilobytes).
constexpr size_t kMaxCachedInterpreterFonts = 4096;
// The funnel's lists are kept between requests up to this size.
constexpr size_t kMaxKeptFunnelBytes = size_t(4) << 20;

// The fonts of a document, read once and then reused by every request: a
// font record depends on nothing but the font's objects and the two flags
// of its collection, so a later request finds exactly the record it would
// have read again. The interpreter keeps /Differences that the direct
// extractor sets aside, so each has a collection of its own.
struct TFontCache final : TDocumentExtension {
  TPDFFontCollection Fonts;
  TDirectFontRecords DirectFonts;  // records of Fonts, so they go with it
  std::unique_ptr<TInterpreterFonts> InterpreterFonts;

  // A page's objects go when it is done: a font dictionary given directly in
  // a page's resources is read again with them, and a Type 3 font's glyph
  // procedures no longer point at streams that are gone.
  void ForgetDoomed(const TPDFStructure& Table) override {
    Forget(Table, Fonts, DirectFonts);
    if (InterpreterFonts) Forget(Table, InterpreterFonts->Fonts, InterpreterFonts->DirectFonts);
  }
  static void Forget(const TPDFStructure& Table, TPDFFontCollection& Collection, TDirectFontRecords& Direct) {
    for (auto it = Direct.begin(); it != Direct.end();)
      it = Table.IsDoomed(it->first) ? Direct.erase(it) : std::next(it);
    for (const auto& record : Collection.Records)
      if (record->FontProgram && record->FontProgram->Kind() == TFontProgramKind::Type3) {
        auto& procs = static_cast<TType3GlyphSet*>(record->FontProgram.get())->CharProcs;
        for (auto it = procs.begin(); it != procs.end();)
          it = Table.IsDoomed(it->second) ? procs.erase(it) : std::next(it);
      }
  }
  // The positional modes' funnel, emptied between requests: the room its
  // lists grew to on one page serves the next.
  std::unique_ptr<TPDFTextFunnel> Funnel;
};

TFontCache& CacheOf(TPDFDocument& Doc) {
  std::unique_ptr<TDocumentExtension>& slot = Doc.TextCache();
  // A document with more fonts than this reads them again instead of keeping all.
  if (slot) {
    const TPDFFontCollection& cached = static_cast<TFontCache*>(slot.get())->Fonts;
    if (cached.Records.size() > kMaxCachedFonts || cached.DecodedBytes > kMaxCachedFontData) slot.reset();
  }
  if (!slot) {
    auto cache = std::make_unique<TFontCache>();
    cache->Fonts.LoadFontPrograms = true;
    slot = std::move(cache);
  }
  return *static_cast<TFontCache*>(slot.get());
}

// The direct extractor's fonts, ready for a request.
TFontCache& FontsOf(TPDFDocument& Doc) {
  TFontCache& cache = CacheOf(Doc);
  TPDFFontCollection& fonts = cache.Fonts;
  fonts.CurrentFont = nullptr;  // every request starts without a font
  fonts.LoadLimit = fonts.Records.size() + kMaxFontsPerRequest;
  fonts.DecodeBudget = kMaxFontDataPerRequest;
  return cache;
}

TInterpreterFonts& InterpreterFontsOf(TFontCache& cache) {
  if (cache.InterpreterFonts && (cache.InterpreterFonts->Fonts.Records.size() > kMaxCachedInterpreterFonts ||
                                 cache.InterpreterFonts->Fonts.DecodedBytes > kMaxCachedFontData))
    cache.InterpreterFonts.reset();  // its direct-font records go with it
  if (!cache.InterpreterFonts) cache.InterpreterFonts = std::make_unique<TInterpreterFonts>();
  TPDFFontCollection& fonts = cache.InterpreterFonts->Fonts;
  fonts.LoadLimit = fonts.Records.size() + kMaxFontsPerRequest;
  fonts.DecodeBudget = kMaxFontDataPerRequest;
  return *cache.InterpreterFonts;
}

}  // namespace

void ExtractPageText(TPDFDocument& Doc, int Mode, std::u16string& Text, TBlockRecordSink* Sink) {
  Text.clear();
  if (Mode < 0 || Mode > 8) return;
  if (Mode > 2) {
    TFontCache& cache = CacheOf(Doc);
    TInterpreterFonts& fonts = InterpreterFontsOf(cache);
    std::unique_ptr<TPDFTextFunnel>& funnel = cache.Funnel;
    if (!funnel) funnel = std::make_unique<TPDFTextFunnel>();
    ExtractPositionalText(Doc, fonts, Doc.TextOptions(), Mode, Text, funnel.get(), Sink);
    // A huge page's room is not kept for the pages after it.
    if (funnel->KeptBytes() > kMaxKeptFunnelBytes) funnel.reset();
    return;
  }
  TPDFPageTree* tree = PageTreeOf(Doc);
  // A tree without a page has no resources to read fonts from.
  if (!tree || !tree->CurrentPage) return;
  // The page's streams together are bounded like one stream: a page can name
  // one decompression bomb many times over.
  std::string content;
  const TDecodeLimits& limits = Doc.DecodeLimits();
  for (TPDFStream* s : tree->ContentStreams) {
    if (content.size() >= limits.PageContentBytes) break;
    content += ' ';
    if (!s) continue;
    const size_t room = limits.PageContentBytes - std::min(limits.PageContentBytes, content.size());
    DecodeStreamInto(s, std::min(room, limits.StreamBytes), content);
  }
  if (Mode == 1) Mode = 0;
  TFontCache& fonts = FontsOf(Doc);
  TPDFExtractor extractor(tree->GetResources(), fonts.Fonts, &fonts.DirectFonts);
  extractor.SetPage(tree->CurrentPage);
  extractor.SetCatalog(Doc.GetRoot());
  extractor.SetDocument(&Doc);
  Text = extractor.ExtractText(content, Mode);
}

}  // namespace pagelore
