// The entry points: the six and the page count. One global engine; every
// failure stops here.
// Hosts may call from several threads at once: each call holds the
// process-wide interface lock for its whole length.
#include "PageloreLib.h"

#include <memory>
#include <string>

#include "engine/engine.h"
#include "exports/bookmark_tree.h"
#include "exports/string_block.h"
#include "platform/interface_lock.h"

using pagelore::TEngine;
using pagelore::platform::TInterfaceGuard;

namespace {

// The one engine; nil while none exists. Read and written only under the interface lock.
TEngine* CurrentEngine = nullptr;
// Whether the last BeginPDFFile loaded its file: after a failed one the
// engine answers for its blank document, which the host never opened.
bool CurrentEngineLoaded = false;

std::u16string CopyWide(const char16_t* P) {
  std::u16string s;
  if (P)
    while (*P) s += *P++;
  return s;
}

void ReleaseEngine() {
  std::unique_ptr<TEngine> engine(CurrentEngine);
  CurrentEngine = nullptr;
  CurrentEngineLoaded = false;
}

}  // namespace

extern "C" {

PAGELORE_API int32_t PAGELORE_CALL BeginPDFFile(const char16_t* FileName, const char16_t* Password) {
  TInterfaceGuard guard;
  try {
    // An engine left open by the host is released first; blocks already handed out stay valid.
    ReleaseEngine();
    CurrentEngine = std::make_unique<TEngine>().release();
    std::u16string password = CopyWide(Password);
    std::u16string name = CopyWide(FileName);
    const int32_t loaded = CurrentEngine->LoadFromFile(name, password);
    CurrentEngineLoaded = loaded == 1;
    return loaded;
  } catch (...) {
    return 0;
  }
}

PAGELORE_API int32_t PAGELORE_CALL EndPDFFile(void) {
  TInterfaceGuard guard;
  try {
    ReleaseEngine();
  } catch (...) {
  }
  return 1;
}

PAGELORE_API char16_t* PAGELORE_CALL GetPDFPageText(int32_t Page, int32_t Mode) {
  TInterfaceGuard guard;
  if (!CurrentEngine) return nullptr;
  std::u16string text;
  try {
    CurrentEngine->SelectPage(Page);
    CurrentEngine->GetPageText(Mode, text);
    // A request that failed (out of memory, the file changed) gives no
    // string at all: an empty one would read as a page without text.
    if (!CurrentEngine->PageFailure.empty()) return nullptr;
  } catch (...) {
    text.clear();
  }
  return pagelore::MakeStringBlock(text);
}

PAGELORE_API char16_t* PAGELORE_CALL GetPDFInfo(int32_t Kind) {
  TInterfaceGuard guard;
  if (!CurrentEngine) return nullptr;
  std::u16string text;
  if (CurrentEngine->FileChanged()) return nullptr;
  try {
    CurrentEngine->GetDocumentInfo(Kind, text);
  } catch (...) {
    text.clear();
  }
  // Cut or rewritten while it was read: no answer rather than a wrong one.
  if (CurrentEngine->FileChanged()) return nullptr;
  return pagelore::MakeStringBlock(text);
}

PAGELORE_API char16_t* PAGELORE_CALL ExportBookmark(void) {
  TInterfaceGuard guard;
  if (!CurrentEngine) return nullptr;
  std::u16string text;
  if (CurrentEngine->FileChanged()) return nullptr;
  try {
    pagelore::TBookmarkTree tree(*CurrentEngine);
    tree.BuildListing(text);
  } catch (...) {
    text.clear();
  }
  if (CurrentEngine->FileChanged()) return nullptr;
  return pagelore::MakeStringBlock(text);
}

// Blocks are independent of the engine, but the release takes the lock too, so
// that every entry point follows one rule for a host on several threads.
PAGELORE_API void PAGELORE_CALL FreePWideChar(char16_t* P) {
  TInterfaceGuard guard;
  pagelore::FreeStringBlock(P);
}

PAGELORE_API int32_t PAGELORE_CALL GetPDFPageCount(void) {
  TInterfaceGuard guard;
  if (!CurrentEngine || !CurrentEngineLoaded) return 0;
  try {
    return CurrentEngine->PageCount();
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
