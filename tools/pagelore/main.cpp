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

// Sanitizer builds free the engine at exit, so that the leak check sees
// every object of a document go.
#if defined(__SANITIZE_ADDRESS__)
#define PAGELORE_FREE_ENGINE_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAGELORE_FREE_ENGINE_AT_EXIT 1
#endif
#endif

namespace {

using namespace pagelore::cli;

#ifndef PAGELORE_FREE_ENGINE_AT_EXIT
// The tool's one engine, never destroyed: the process ends right after the
// last page, and freeing a large document object by object would cost more
// than reading that page (the system takes the memory back at once).
union TProcessEngine {
  TProcessEngine() : Engine() {}
  ~TProcessEngine() {}
  pagelore::TEngine Engine;
};
#endif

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
#ifdef PAGELORE_FREE_ENGINE_AT_EXIT
  pagelore::TEngine engine;
#else
  static TProcessEngine process;
  pagelore::TEngine& engine = process.Engine;
#endif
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
