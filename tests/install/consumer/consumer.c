/* A C host of the installed library: the blank document's version without a
 * file, then the sample's title and the text of its first page in modes 0
 * and 3 (the interpreter, its C++ runtime and libm at work). */
#include <PageloreLib.h>
#include <stdio.h>
#include <string.h>

static int Equals(const char16_t* s, const char* ascii) {
  size_t i;
  if (!s) return 0;
  for (i = 0; ascii[i]; ++i)
    if (s[i] != (char16_t)ascii[i]) return 0;
  return s[i] == 0;
}

static int Contains(const char16_t* s, const char* ascii) {
  size_t n = strlen(ascii), i, k;
  if (!s) return 0;
  for (i = 0; s[i]; ++i) {
    for (k = 0; k < n && s[i + k] == (char16_t)ascii[k]; ++k) {
    }
    if (k == n) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  static const char16_t missing[] = {'/', 'n', 'o', 'n', 'e', 0};
  char16_t name[4096];
  char16_t *version, *title, *text, *blocks;
  size_t i;
  int ok;
  BeginPDFFile(missing, NULL);
  version = GetPDFInfo(0);
  ok = Equals(version, "1.4");
  FreePWideChar(version);
  EndPDFFile();
  if (argc > 1) {
    /* The sample's path is ASCII. */
    for (i = 0; argv[1][i] && i + 1 < sizeof name / sizeof name[0]; ++i) name[i] = (char16_t)(unsigned char)argv[1][i];
    name[i] = 0;
    ok = BeginPDFFile(name, NULL) == 1 && ok;
    title = GetPDFInfo(2);
    text = GetPDFPageText(1, 0);
    blocks = GetPDFPageText(1, 3);
    ok = ok && Equals(title, "Pagelore sample") && Contains(text, "Second section") &&
         Contains(blocks, ",#000000,24,72,695.032,");
    FreePWideChar(title);
    FreePWideChar(text);
    FreePWideChar(blocks);
    EndPDFFile();
  }
  puts(ok ? "consumer ok" : "consumer FAILED");
  return ok ? 0 : 1;
}
