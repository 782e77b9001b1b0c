// The page text request: mode dispatch to the extractors.
#include "engine/lumadoc.h"
#include "pages/page_tree.h"
#include "text/page_text.h"

namespace pagelore {

void TLumadoc::GetPageText(int32_t Mode, std::u16string& Text) {
  LastErrorCode = kErrorNone;
  Text.clear();
  if (Mode < 0 || Mode > 8) return;
  if (CurrentDocument_) ExtractPageText(*CurrentDocument_, Mode, Text);
}

}  // namespace pagelore
