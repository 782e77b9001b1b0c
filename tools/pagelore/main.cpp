// pagelore: the text, information and bookmarks of PDF files from a shell.
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cli_options.h"
#include "commands.h"
#include "engine/engine.h"
#include "open_document.h"
#include "output.h"
#include "safe_output.h"

#ifndef PAGELORE_VERSION
#define PAGELORE_VERSION "0.0.0"
#endif

namespace {

using namespace pagelore::cli;

int Run(const std::vector<std::string>& args) {
  TOptions o;
  std::string error;
  if (!ParseArguments(args, o, error)) return UsageError(error);
  if (o.Help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (o.Version) {
    std::printf("pagelore %s\n", PAGELORE_VERSION);
    return kExitOk;
  }
  if (int rc = RefuseOutputOverInput(o)) return rc;
  pagelore::TEngine engine;
  if (int rc = OpenDocument(engine, o)) return rc;
  if (o.Command == "info") return RunInfo(engine, o);
  if (o.Command == "bookmarks") return RunBookmarks(engine, o);
  return RunText(engine, o);
}

int Guarded(const std::vector<std::string>& args) {
  try {
    return Run(args);
  } catch (...) {
    std::fprintf(stderr, "pagelore: unexpected failure\n");
    return kExitOpen;
  }
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // The line ends are chosen by --eol; text mode would turn each LF into another CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8OfWide(argv[i]));
  HidePasswordArguments(argc, argv);
  return Guarded(args);
}
#else
int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Each page's request frees what it built; the next builds as much again.
  // Keeping some of it (untouched pages cost nothing) spares the faults of
  // handing it back to the system and touching it afresh for every page.
  mallopt(M_TOP_PAD, 16 << 20);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  HidePasswordArguments(argc, argv);
  return Guarded(args);
}
#endif
