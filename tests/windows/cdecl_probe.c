/* Seven functions with the names and arguments of the library's exports but
 * the __cdecl convention. The host's stack check must fail on the four that
 * take arguments: that is what shows the check can tell the two conventions
 * apart. */
#include <stddef.h>
#include <stdint.h>

#define PROBE_EXPORT __declspec(dllexport) __cdecl

int32_t PROBE_EXPORT BeginPDFFile(const void* FileName, const void* Password) {
  return FileName != NULL && Password != NULL;
}
int32_t PROBE_EXPORT EndPDFFile(void) {
  return 1;
}
void* PROBE_EXPORT GetPDFPageText(int32_t Page, int32_t Mode) {
  return (void*)(intptr_t)(Page * 0 + Mode * 0);
}
void* PROBE_EXPORT GetPDFInfo(int32_t Kind) {
  return (void*)(intptr_t)(Kind * 0);
}
void* PROBE_EXPORT ExportBookmark(void) {
  return NULL;
}
void PROBE_EXPORT FreePWideChar(void* P) {
  (void)P;
}
int32_t PROBE_EXPORT GetPDFPageCount(void) {
  return 0;
}
