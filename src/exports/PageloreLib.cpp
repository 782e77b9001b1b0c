// The six entry points (filled in with the engine).
#include "PageloreLib.h"

extern "C" {

PAGELORE_API int32_t PAGELORE_CALL BeginPDFFile(const char16_t*, const char16_t*) { return 0; }
PAGELORE_API int32_t PAGELORE_CALL EndPDFFile(void) { return 1; }
PAGELORE_API char16_t* PAGELORE_CALL GetPDFPageText(int32_t, int32_t) { return nullptr; }
PAGELORE_API char16_t* PAGELORE_CALL GetPDFInfo(int32_t) { return nullptr; }
PAGELORE_API char16_t* PAGELORE_CALL ExportBookmark(void) { return nullptr; }
PAGELORE_API void PAGELORE_CALL FreePWideChar(char16_t*) {}
}
