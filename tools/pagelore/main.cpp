// pagelore: the text, information and bookmarks of PDF files from a shell.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define PAGELORE_ISATTY _isatty
#define PAGELORE_FILENO _fileno
#else
#include <unistd.h>
#define PAGELORE_ISATTY isatty
#define PAGELORE_FILENO fileno
#endif

#include "engine/engine.h"
#include "exports/bookmark_tree.h"
#include "platform/unicode.h"

#ifndef PAGELORE_VERSION
#define PAGELORE_VERSION "0.0.0"
#endif

namespace {

using pagelore::TEngine;
using pagelore::Utf16ToUtf8;
using pagelore::Utf8ToUtf16;

constexpr int kExitOk = 0;
constexpr int kExitOpen = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: pagelore COMMAND [OPTIONS] FILE\n"
    "\n"
    "Commands:\n"
    "  text FILE [OUT|-]   write the text of the pages (UTF-8) to OUT, or to standard output\n"
    "  info FILE           print the document information and the page count\n"
    "  bookmarks FILE      print the bookmark listing\n"
    "\n"
    "Options:\n"
    "  -f N                first page to write (text; default 1)\n"
    "  -l N                last page to write (text; default the last page)\n"
    "  --mode N            extraction mode 0 to 8 (text; default 0)\n"
    "  --lf                end lines with LF instead of CR LF\n"
    "  --password PW       password of an encrypted file; the environment variable\n"
    "                      PAGELORE_PASSWORD serves too and keeps it out of the process list\n"
    "  -h, --help          show this help\n"
    "  --version           show the version\n"
    "\n"
    "Pages of the text output are each followed by a form feed.\n"
    "Exit status: 0 success, 1 the document could not be opened or written, 2 usage error.\n";

struct TOptions {
  std::string Command;
  std::string File;
  std::string Out;
  bool HaveOut = false;
  int First = 1;
  int Last = 0;  // 0: the last page
  int Mode = 0;
  bool Lf = false;
  bool HavePassword = false;
  std::string Password;
};

int UsageError(const std::string& message) {
  std::fprintf(stderr, "pagelore: %s\nTry 'pagelore --help'.\n", message.c_str());
  return kExitUsage;
}

bool ParseInt(const char* s, int& v) {
  if (!s || !*s) return false;
  char* end = nullptr;
  long r = std::strtol(s, &end, 10);
  if (*end != '\0' || r < -1000000000L || r > 1000000000L) return false;
  v = static_cast<int>(r);
  return true;
}

std::string ToUtf8(const std::u16string& s, bool lf) {
  std::string out = Utf16ToUtf8(s);
  if (!lf) return out;
  std::string r;
  r.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    r += out[i];
  }
  return r;
}

#ifdef _WIN32
std::wstring WideOf(const std::string& utf8) {
  std::u16string w = Utf8ToUtf16(utf8);
  return std::wstring(w.begin(), w.end());
}

// Windows wide strings are UTF-16.
std::string Utf8OfWide(const wchar_t* Text) {
  std::u16string w;
  for (; *Text; ++Text) w += static_cast<char16_t>(*Text);
  return Utf16ToUtf8(w);
}
#endif

// Names and the environment are UTF-16 on Windows; the narrow calls would go
// through the ANSI code page and lose what it cannot hold.
FILE* OpenOutput(const std::string& name) {
#ifdef _WIN32
  return _wfopen(WideOf(name).c_str(), L"wb");
#else
  return std::fopen(name.c_str(), "wb");
#endif
}

bool PasswordFromEnvironment(std::string& password) {
#ifdef _WIN32
  const wchar_t* env = _wgetenv(L"PAGELORE_PASSWORD");
  if (!env) return false;
  password = Utf8OfWide(env);
#else
  const char* env = std::getenv("PAGELORE_PASSWORD");
  if (!env) return false;
  password = env;
#endif
  return true;
}

// Opens the file in the engine; on failure prints why (never the password).
int OpenDocument(TEngine& engine, const TOptions& o) {
  std::u16string name = Utf8ToUtf16(o.File);
  std::string password = o.Password;
  if (!o.HavePassword) PasswordFromEnvironment(password);
  if (engine.LoadFromFile(name, Utf8ToUtf16(password)) == 1) return kExitOk;
  switch (engine.LastErrorCode) {
    case pagelore::kErrorPassword:
      std::fprintf(stderr, "pagelore: %s: the document is encrypted and the password was not accepted\n",
                   o.File.c_str());
      break;
    case pagelore::kErrorNotLoadable:
      std::fprintf(stderr, "pagelore: %s: not a PDF file, or damaged beyond repair\n", o.File.c_str());
      break;
    default:
      std::fprintf(stderr, "pagelore: %s: cannot open the file (missing, a directory or unreadable)\n", o.File.c_str());
      break;
  }
  return kExitOpen;
}

int RunInfo(TEngine& engine, const TOptions& o) {
  static const struct {
    int Kind;
    const char* Label;
  } kFields[] = {{2, "Title"},   {3, "Subject"},  {4, "Keywords"},     {1, "Author"},
                 {5, "Creator"}, {6, "Producer"}, {7, "CreationDate"}, {8, "ModDate"}};
  std::string out;
  for (const auto& f : kFields) {
    std::u16string v;
    engine.GetDocumentInfo(f.Kind, v);
    std::string label = std::string(f.Label) + ":";
    label.resize(17, ' ');
    out += label;
    out += ToUtf8(v, o.Lf);
    out += '\n';
  }
  std::u16string version;
  engine.GetDocumentInfo(0, version);
  out += "Pages:           " + std::to_string(engine.PageCount()) + "\n";
  out += "PDF version:     " + ToUtf8(version, false) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitOk;
}

int RunBookmarks(TEngine& engine, const TOptions& o) {
  std::u16string listing;
  pagelore::TBookmarkTree tree(engine);
  tree.BuildListing(listing);
  std::string out = ToUtf8(listing, o.Lf);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitOk;
}

int RunText(TEngine& engine, const TOptions& o) {
  int count = engine.PageCount();
  int first = o.First < 1 ? 1 : o.First;
  int last = o.Last <= 0 || o.Last > count ? count : o.Last;
  FILE* out = stdout;
  bool toFile = o.HaveOut && o.Out != "-";
  if (toFile) {
    out = OpenOutput(o.Out);
    if (!out) {
      std::fprintf(stderr, "pagelore: %s: cannot write the output file\n", o.Out.c_str());
      return kExitOpen;
    }
  }
  bool progress = PAGELORE_ISATTY(PAGELORE_FILENO(stderr)) && (last - first) >= 20;
  for (int page = first; page <= last; ++page) {
    std::u16string text;
    engine.SelectPage(page);
    engine.GetPageText(o.Mode, text);
    // A form feed inside the text (some fonts map a glyph to that code) would read as a page break.
    for (char16_t& c : text)
      if (c == u'\f') c = u' ';
    std::string bytes = ToUtf8(text, o.Lf);
    bytes += '\f';
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    if (progress) std::fprintf(stderr, "\rpage %d of %d", page, last);
  }
  if (progress) std::fprintf(stderr, "\r%*s\r", 30, "");
  bool ok = std::fflush(out) == 0 && !std::ferror(out);
  if (toFile) ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "pagelore: error writing the output\n");
    return kExitOpen;
  }
  return kExitOk;
}

int Run(const std::vector<std::string>& args) {
  TOptions o;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* name, std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      (void)name;
      return true;
    };
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    } else if (a == "--version") {
      std::printf("pagelore %s\n", PAGELORE_VERSION);
      return kExitOk;
    } else if (a == "-f" || a == "-l" || a == "--mode") {
      std::string v;
      int n;
      if (!value(a.c_str(), v) || !ParseInt(v.c_str(), n)) return UsageError("option " + a + " needs a number");
      (a == "-f" ? o.First : a == "-l" ? o.Last : o.Mode) = n;
    } else if (a == "--password") {
      if (!value("--password", o.Password)) return UsageError("option --password needs a value");
      o.HavePassword = true;
    } else if (a.rfind("--password=", 0) == 0) {
      o.Password = a.substr(11);
      o.HavePassword = true;
    } else if (a == "--lf") {
      o.Lf = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return UsageError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty()) return UsageError("no command given");
  o.Command = positional[0];
  if (o.Command != "text" && o.Command != "info" && o.Command != "bookmarks")
    return UsageError("unknown command '" + o.Command + "'");
  size_t maxArgs = o.Command == "text" ? 3 : 2;
  if (positional.size() < 2) return UsageError("no FILE given");
  if (positional.size() > maxArgs) return UsageError("too many arguments");
  o.File = positional[1];
  if (positional.size() == 3) {
    o.Out = positional[2];
    o.HaveOut = true;
  }
  TEngine engine;
  if (int rc = OpenDocument(engine, o)) return rc;
  if (o.Command == "info") return RunInfo(engine, o);
  if (o.Command == "bookmarks") return RunBookmarks(engine, o);
  return RunText(engine, o);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // The text carries its own CR LF; text mode would turn each LF into another CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8OfWide(argv[i]));
  try {
    return Run(args);
  } catch (...) {
    std::fprintf(stderr, "pagelore: unexpected failure\n");
    return kExitOpen;
  }
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return Run(args);
  } catch (...) {
    std::fprintf(stderr, "pagelore: unexpected failure\n");
    return kExitOpen;
  }
}
#endif
