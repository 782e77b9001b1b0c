// The page text request: mode dispatch to the extractors.
#include "engine/lumadoc.h"

namespace pagelore {

void TLumadoc::GetPageText(int32_t Mode, std::u16string& Text) {
  LastErrorCode = kErrorNone;
  Text.clear();
  if (Mode < 0 || Mode > 8) return;
  // The extractors arrive with the text layer.
}

}  // namespace pagelore
