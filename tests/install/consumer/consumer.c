/* Opens nothing, asks for the blank document's version: the whole C ABI round trip. */
#include <PageloreLib.h>
#include <stdio.h>

int main(void) {
  static const char16_t missing[] = {'/', 'n', 'o', 'n', 'e', 0};
  char16_t* version;
  int ok;
  BeginPDFFile(missing, NULL);
  version = GetPDFInfo(0);
  ok = version && version[0] == '1' && version[1] == '.' && version[2] == '4' && version[3] == 0;
  FreePWideChar(version);
  EndPDFFile();
  puts(ok ? "consumer ok" : "consumer FAILED");
  return ok ? 0 : 1;
}
