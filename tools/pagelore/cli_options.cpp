#include "cli_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pagelore::cli {

const char kUsage[] =
    "Usage: pagelore text FILE [OUT|-] [OPTIONS]\n"
    "  or:  pagelore info FILE [OPTIONS]\n"
    "  or:  pagelore bookmarks FILE [OPTIONS]\n"
    "  or:  pagelore --help | --version\n"
    "\n"
    "FILE - reads the PDF file from standard input.\n"
    "\n"
    "Commands:\n"
    "  text        write the text of the pages (UTF-8) to OUT, or to standard output\n"
    "  info        print the document information, page count and sizes, encryption\n"
    "  bookmarks   print the bookmark listing\n"
    "\n"
    "Modes of the text command (--mode N or the name):\n"
    "  0 --raw       running text in content order (the default)\n"
    "  1             the same as mode 0\n"
    "  2 --records   one line per shown string: x, y, colour, size, font, text\n"
    "  3 --blocks    one line per block: font, colour, size, four corners, text\n"
    "  4 --words     as mode 3 with one block per word\n"
    "  5             as mode 3, each record followed by a line of character widths\n"
    "  6             as mode 4, each record followed by a line of character widths\n"
    "  7 --layout    the page laid out on a character grid\n"
    "  8 --plain     the text of each block on a line of its own\n"
    "Every field of every mode is described in docs/output-formats.md.\n"
    "\n"
    "Options:\n"
    "  -f N            first page (text, info; default 1)\n"
    "  -l N            last page (text, info; default, and past the end, the last page)\n"
    "  --mode N        extraction mode 0 to 8 (text)\n"
    "  --exact         the library's text unchanged in modes 0, 1, 7 and 8 (text); by\n"
    "                  default the ligatures U+FB00 to U+FB06 are written as their\n"
    "                  letters and spaces at the ends of lines are left out\n"
    "  --json          one JSON object per line: a page's size, then its records in\n"
    "                  modes 2 to 6 and 8 (text); the document and each page (info);\n"
    "                  the bookmarks\n"
    "  --eol unix|dos  line ends LF or CR LF (default: the platform's)\n"
    "  --lf            the same as --eol unix\n"
    "  --nopgbrk       no form feed after each page (text)\n"
    "  --raw-dates     dates as the document stores them, not ISO 8601 (info)\n"
    "  -q              no progress indicator\n"
    "  --password PW   password of an encrypted file; the environment variable\n"
    "                  PAGELORE_PASSWORD serves too and keeps it out of the process list\n"
    "  -h, --help      show this help\n"
    "  --version       show the version\n"
    "\n"
    "Pages of the text output are each followed by a form feed. The progress\n"
    "indicator goes to standard error, and only when that is a terminal and the\n"
    "text is not written to it.\n"
    "\n"
    "Exit status: 0 success, 1 the document could not be opened or the output not\n"
    "written, 2 usage error (also a first page after the last page of the document).\n";

namespace {

bool ParseInt(const std::string& s, int& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  long r = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || r < -1000000000L || r > 1000000000L) return false;
  v = static_cast<int>(r);
  return true;
}

// Which commands an option applies to.
constexpr unsigned kText = 1, kInfo = 2, kBookmarks = 4, kAll = 7;

struct TModeName {
  const char* Name;
  int Mode;
};
constexpr TModeName kModeNames[] = {{"--raw", 0},   {"--records", 2}, {"--blocks", 3},
                                    {"--words", 4}, {"--layout", 7},  {"--plain", 8}};

unsigned CommandBit(const std::string& command) {
  return command == "text" ? kText : command == "info" ? kInfo : command == "bookmarks" ? kBookmarks : 0;
}

const char* CommandsText(unsigned commands) {
  switch (commands) {
    case kText: return "the text command";
    case kText | kInfo: return "the text and info commands";
    case kInfo: return "the info command";
    default: return "other commands";
  }
}

}  // namespace

int UsageError(const std::string& Message) {
  std::fprintf(stderr, "pagelore: %s\nTry 'pagelore --help'.\n", Message.c_str());
  return kExitUsage;
}

bool ParseArguments(const std::vector<std::string>& Args, TOptions& o, std::string& Error) {
  std::vector<std::string> positional;
  // Options seen, with the commands they apply to, checked once the command is known.
  std::vector<std::pair<std::string, unsigned>> seen;
  std::string modeOption;  // the option that chose the mode
  auto setMode = [&](const std::string& option, int mode) {
    if (!modeOption.empty() && o.Mode != mode) {
      Error = "two modes asked for (" + modeOption + " and " + option + ")";
      return false;
    }
    modeOption = option;
    o.Mode = mode;
    return true;
  };
  for (size_t i = 0; i < Args.size(); ++i) {
    std::string a = Args[i];
    std::string inlineValue;
    bool hasInline = false;
    // pdftotext spells its long options with one dash: -nopgbrk, -eol dos, -layout.
    if (a.size() > 2 && a[0] == '-' && a[1] != '-') a = "-" + a;
    if (a.rfind("--", 0) == 0) {
      size_t eq = a.find('=');
      if (eq != std::string::npos) {
        inlineValue = a.substr(eq + 1);
        hasInline = true;
        a = a.substr(0, eq);
      }
    }
    auto value = [&](std::string& v) {
      if (hasInline) {
        v = inlineValue;
        return true;
      }
      if (i + 1 >= Args.size()) {
        Error = "option " + a + " needs a value";
        return false;
      }
      v = Args[++i];
      return true;
    };
    auto number = [&](int& n) {
      std::string v;
      if (!value(v)) return false;
      if (!ParseInt(v, n)) {
        Error = "option " + a + " needs a whole number, not '" + v + "'";
        return false;
      }
      return true;
    };
    if (a == "-h" || a == "--help") {
      o.Help = true;
      return true;
    }
    if (a == "--version") {
      o.Version = true;
      return true;
    }
    if (a == "-f" || a == "-l") {
      int n;
      if (!number(n)) return false;
      if (n < 1) {
        Error =
            std::string(a == "-f" ? "first" : "last") + " page " + std::to_string(n) + ": pages are numbered from 1";
        return false;
      }
      (a == "-f" ? o.First : o.Last) = n;
      seen.emplace_back(a, kText | kInfo);
    } else if (a == "--mode") {
      int n;
      if (!number(n)) return false;
      if (n < 0 || n > 8) {
        Error = "mode " + std::to_string(n) + " does not exist: the modes are 0 to 8";
        return false;
      }
      if (!setMode("--mode " + std::to_string(n), n)) return false;
      seen.emplace_back(a, kText);
    } else if (a == "--eol") {
      std::string v;
      if (!value(v)) return false;
      if (v == "unix") {
        o.Eol = TEol::Unix;
      } else if (v == "dos") {
        o.Eol = TEol::Dos;
      } else {
        Error = "--eol takes unix or dos, not '" + v + "'";
        return false;
      }
      seen.emplace_back(a, kAll);
    } else if (a == "--lf") {
      o.Eol = TEol::Unix;
      seen.emplace_back(a, kAll);
    } else if (a == "--nopgbrk") {
      o.PageBreaks = false;
      seen.emplace_back(a, kText);
    } else if (a == "--json") {
      o.Json = true;
      seen.emplace_back(a, kAll);
    } else if (a == "--exact") {
      o.Exact = true;
      seen.emplace_back(a, kText);
    } else if (a == "--raw-dates") {
      o.RawDates = true;
      seen.emplace_back(a, kInfo);
    } else if (a == "-q" || a == "--quiet") {
      o.Quiet = true;
    } else if (a == "--password") {
      if (!value(o.Password)) return false;
      o.HavePassword = true;
    } else if (a.size() > 1 && a[0] == '-') {
      bool known = false;
      for (const TModeName& m : kModeNames) {
        if (a == m.Name) {
          if (!setMode(a, m.Mode)) return false;
          seen.emplace_back(a, kText);
          known = true;
        }
      }
      if (!known) {
        Error = "unknown option " + Args[i];
        return false;
      }
    } else {
      positional.push_back(Args[i]);
    }
    if (hasInline && a != "--mode" && a != "--eol" && a != "--password" && a != "-f" && a != "-l") {
      Error = "option " + a + " takes no value";
      return false;
    }
  }
  if (positional.empty()) {
    Error = "no command given";
    return false;
  }
  o.Command = positional[0];
  unsigned bit = CommandBit(o.Command);
  if (!bit) {
    Error = "unknown command '" + o.Command + "'";
    return false;
  }
  if (positional.size() < 2) {
    Error = "no FILE given";
    return false;
  }
  if (positional.size() > (bit == kText ? 3u : 2u)) {
    Error = "too many arguments";
    return false;
  }
  o.File = positional[1];
  if (positional.size() == 3) o.Out = positional[2];
  for (const auto& [option, commands] : seen) {
    if (!(commands & bit)) {
      Error = "option " + option + " applies to " + CommandsText(commands) + " only";
      return false;
    }
  }
  if (o.Json && bit == kText && (o.Mode < 2 || o.Mode == 7)) {
    Error = "--json writes the records of modes 2 to 6 and 8; mode " + std::to_string(o.Mode) + " is plain text";
    return false;
  }
  return true;
}

bool ResolvePageRange(TOptions& o, int PageCount, std::string& Error) {
  const std::string pages = std::to_string(PageCount) + (PageCount == 1 ? " page" : " pages");
  // A document without pages still has page 1 to start from: its range is empty.
  if (o.First > std::max(PageCount, 1)) {
    Error = "first page " + std::to_string(o.First) + " is after the last page of the document (it has " + pages + ")";
    return false;
  }
  if (o.First && o.Last && o.First > o.Last) {
    Error =
        "first page " + std::to_string(o.First) + " is after the last page asked for (" + std::to_string(o.Last) + ")";
    return false;
  }
  o.First = o.First ? o.First : 1;
  // Past the end means to the end (-l 9999 is a common way to say "all").
  o.Last = o.Last ? std::min(o.Last, PageCount) : PageCount;
  return true;
}

}  // namespace pagelore::cli
