/* A C host of the installed library: the blank document's version without a
 * file, then the sample's title and, for every page up to GetPDFPageCount,
 * its text in modes 0 and 3 (the interpreter, its C++ runtime and libm at
 * work). Every block it receives goes back through FreePWideChar. */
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
  /* What each page of the sample shows, in mode 0 and in mode 3. */
  static const char* const want_text[] = {"Second section", "Colours and quotes"};
  static const char* const want_blocks[] = {",#000000,24,72,695.032,", ",#FF0000,12,72,507.516,"};
  char16_t *version, *title, *text, *blocks;
  int32_t count, page;
  size_t i;
  int ok;
  ok = GetPDFPageCount() == 0;
  BeginPDFFile(missing, NULL);
  version = GetPDFInfo(0);
  ok = Equals(version, "1.4") && GetPDFPageCount() == 0 && ok;
  FreePWideChar(version);
  EndPDFFile();
  if (argc > 1) {
    /* The sample's path is ASCII. */
    for (i = 0; argv[1][i] && i + 1 < sizeof name / sizeof name[0]; ++i) name[i] = (char16_t)(unsigned char)argv[1][i];
    name[i] = 0;
    ok = BeginPDFFile(name, NULL) == 1 && ok;
    title = GetPDFInfo(2);
    ok = ok && Equals(title, "Pagelore sample");
    FreePWideChar(title);
    count = GetPDFPageCount();
    ok = ok && count == 2;
    for (page = 1; page <= count; ++page) {
      text = GetPDFPageText(page, 0);
      blocks = GetPDFPageText(page, 3);
      ok = ok && page <= 2 && Contains(text, want_text[page - 1]) && Contains(blocks, want_blocks[page - 1]);
      FreePWideChar(text);
      FreePWideChar(blocks);
    }
    EndPDFFile();
  }
  puts(ok ? "consumer ok" : "consumer FAILED");
  return ok ? 0 : 1;
}
