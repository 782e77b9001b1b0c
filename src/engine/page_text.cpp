// The page text request: mode dispatch to the extractors.
#include "text/page_text.h"

#include <new>

#include "engine/engine.h"
#include "pages/page_tree.h"

namespace pagelore {

void TEngine::GetPageText(int32_t Mode, std::u16string& Text, TBlockRecordSink* Sink) {
  LastErrorCode = kErrorNone;
  PageFailure.clear();
  Text.clear();
  if (Mode < 0 || Mode > 8) return;
  if (!CurrentDocument_) return;
  if (FileChanged()) {
    PageFailure = kFileChangedFailure;
    return;
  }
  TPDFDocument& doc = *CurrentDocument_;
  // The page's objects and decoded content go when the request is done,
  // whatever way it ends.
  struct TRelease {
    TPDFDocument& Doc;
    ~TRelease() { Doc.ReleasePage(); }
  } release{doc};
  TPDFPageTree* tree = PageTreeOf(doc);
  try {
    TPageWork work(doc, tree ? tree->CurrentPageNumber : 0);
    if (tree) tree->EnsureCurrentPage();
    ExtractPageText(doc, Mode, Text, Sink);
  } catch (const std::bad_alloc&) {
    std::u16string().swap(Text);
    PageFailure = "out of memory";
  }
  // Cut or rewritten while the page was read: what was read may be neither
  // the file as opened nor as it is now.
  if (PageFailure.empty() && FileChanged()) {
    Text.clear();
    PageFailure = kFileChangedFailure;
  }
}

}  // namespace pagelore
