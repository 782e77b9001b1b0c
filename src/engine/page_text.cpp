// The page text request: mode dispatch to the extractors.
#include "text/page_text.h"

#include "engine/engine.h"
#include "pages/page_tree.h"

namespace pagelore {

void TEngine::GetPageText(int32_t Mode, std::u16string& Text) {
  LastErrorCode = kErrorNone;
  Text.clear();
  if (Mode < 0 || Mode > 8) return;
  if (CurrentDocument_) ExtractPageText(*CurrentDocument_, Mode, Text);
}

}  // namespace pagelore
