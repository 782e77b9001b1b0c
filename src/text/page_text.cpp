#include "text/page_text.h"

#include "fonts/font_collection.h"
#include "pages/page_tree.h"
#include "structure/document.h"
#include "structure/stream_decode.h"
#include "text/direct_extractor.h"

namespace pagelore {

namespace {

// Far above any real document: a hostile one can name any number of fonts,
// and each record takes some kilobytes.
constexpr size_t kMaxFontsPerRequest = 4096;
constexpr size_t kMaxCachedFonts = 4096;
// Decoded font streams: per request, and what the cache may hold on to.
constexpr size_t kMaxFontDataPerRequest = size_t(256) << 20;
constexpr size_t kMaxCachedFontData = size_t(256) << 20;

// The fonts of a document, read once and then reused by every request: a
// font record depends on nothing but the font's objects, so a later request
// finds exactly the record it would have read again.
struct TFontCache final : TDocumentExtension {
  TPDFFontCollection Fonts;
};

TPDFFontCollection& FontsOf(TPDFDocument& Doc) {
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
  TPDFFontCollection& fonts = static_cast<TFontCache*>(slot.get())->Fonts;
  fonts.CurrentFont = nullptr;  // every request starts without a font
  fonts.LoadLimit = fonts.Records.size() + kMaxFontsPerRequest;
  fonts.DecodeBudget = kMaxFontDataPerRequest;
  return fonts;
}

}  // namespace

void ExtractPageText(TPDFDocument& Doc, int Mode, std::u16string& Text) {
  Text.clear();
  if (Mode < 0 || Mode > 2) return;
  TPDFPageTree* tree = PageTreeOf(Doc);
  // A tree without a page has no resources to read fonts from.
  if (!tree || !tree->CurrentPage) return;
  // The page's streams together are bounded like one stream: a page can name
  // one decompression bomb many times over.
  std::string content;
  size_t room = kMaxPageContentSize;
  for (TPDFStream* s : tree->ContentStreams) {
    if (room == 0) break;
    content += ' ';
    if (!s) continue;
    std::string data = DecodeStream(s, room);
    room -= data.size();
    content += data;
  }
  if (Mode == 1) Mode = 0;
  TPDFExtractor extractor(tree->GetResources(), FontsOf(Doc));
  Text = extractor.ExtractText(content, Mode);
}

}  // namespace pagelore
