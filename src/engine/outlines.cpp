// Outline navigation and destinations.
#include "engine/lumadoc.h"

namespace pagelore {

int32_t TLumadoc::FirstOutline() { return 0; }
int32_t TLumadoc::OutlineFirstChild(int32_t) { return 0; }
int32_t TLumadoc::OutlineNext(int32_t) { return 0; }
int32_t TLumadoc::OutlineParent(int32_t) { return 0; }
void TLumadoc::OutlineTitle(int32_t, std::u16string& Text) { Text.clear(); }
int32_t TLumadoc::OutlineAction(int32_t) { return 0; }
int32_t TLumadoc::ActionDestination(int32_t) { return 0; }
TPDFArray* TLumadoc::DestinationArray(int32_t) { return nullptr; }
int32_t TLumadoc::DestinationPage(int32_t) { return 0; }
int32_t TLumadoc::OutlinePage(int32_t) { return 0; }

}  // namespace pagelore
