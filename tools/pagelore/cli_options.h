// The command line of pagelore: what was asked for, read from the arguments.
#pragma once

#include <string>
#include <vector>

namespace pagelore::cli {

constexpr int kExitOk = 0;
constexpr int kExitOpen = 1;
constexpr int kExitUsage = 2;

enum class TEol { Unix, Dos };

#ifdef _WIN32
constexpr TEol kPlatformEol = TEol::Dos;
#else
constexpr TEol kPlatformEol = TEol::Unix;
#endif

struct TOptions {
  std::string Command;  // text, info or bookmarks; empty for --help and --version
  bool Help = false;
  bool Version = false;
  std::string File;  // "-": standard input
  std::string Out;   // empty or "-": standard output
  int First = 0;     // 0: not given
  int Last = 0;
  int Mode = 0;
  TEol Eol = kPlatformEol;
  bool PageBreaks = true;
  bool Quiet = false;
  bool Json = false;
  bool RawDates = false;
  bool Exact = false;  // the library's text unchanged in the reading modes
  bool HavePassword = false;
  std::string Password;
};

extern const char kUsage[];

// Reads the arguments (without the program name) into Options. On a usage
// error returns false with Error naming the problem.
bool ParseArguments(const std::vector<std::string>& Args, TOptions& Options, std::string& Error);

// The page range of a document with PageCount pages: First and Last filled
// in (a last page past the end means the end), or false with Error when the
// first page lies after the last page of the document.
bool ResolvePageRange(TOptions& Options, int PageCount, std::string& Error);

// Prints "pagelore: Message" and the hint to standard error; returns kExitUsage.
int UsageError(const std::string& Message);

}  // namespace pagelore::cli
