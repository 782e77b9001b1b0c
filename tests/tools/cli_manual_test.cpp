// The tool's manual page (made from --help by help2man) and its bash
// completion: both must offer what the tool takes, for each command.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_options.h"
#include "tools/cli_run.h"

namespace pagelore {
namespace {

using test::ShellQuoted;

// Standard output of a shell command.
std::string Shell(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  // A pipe that cannot be opened looks the same to callers as a command that printed nothing.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The exit status is dropped, so callers judge a command by its text alone.
  pclose(p);
  return out;
}

// Program goes into the command unquoted and must be a plain word.
bool Have(const char* Program) {
  return std::system(("command -v " + std::string(Program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The options --help lists: the first words of its option lines ("  -h, --help
// ...", "  --eol unix|dos ...") and the mode names ("  2 --records ...").
std::vector<std::string> HelpOptions() {
  std::vector<std::string> options;
  std::istringstream in(cli::kUsage);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("  -", 0) == 0) {
      // Takes what lies between the indent and the next double space: "  -h, --help  Text" gives
      // "-h, --help". Without a double space the count is huge and substr stops at the line's end.
      std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
      std::string w;
      while (words >> w) {
        if (w.back() == ',') w.pop_back();
        // Words without a dash, such as unix|dos, are values and are left out.
        if (w[0] == '-') options.push_back(w);
      }
    } else if (line.size() > 4 && line[2] >= '0' && line[2] <= '8' && line.compare(3, 3, " --") == 0) {
      // In "  2 --records ..." the digit is at index 2 and the name starts at index 4, running to
      // the next space.
      options.push_back(line.substr(4, line.find(' ', 4) - 4));
    }
  }
  return options;
}

// Whether the tool takes Option for Command (with a value where it needs one).
bool Takes(const std::string& Command, const std::string& Option) {
  std::vector<std::string> args{Command, Option};
  // A new option that needs a value must be added to these lines, or file.pdf would stand where
  // its value belongs.
  if (Option == "-f" || Option == "-l" || Option == "--mode") args.push_back("2");
  if (Option == "--eol") args.push_back("unix");
  if (Option == "--password") args.push_back("pw");
  // For text, --json is tried together with --blocks, so the answer holds for the pair.
  if (Option == "--json" && Command == "text") args.push_back("--blocks");
  args.push_back("file.pdf");
  cli::TOptions o;
  std::string error;
  return cli::ParseArguments(args, o, error);
}

TEST(ManualPage, ShowsTheHelpOfTheTool) {
  const std::string page = PAGELORE_MAN_PAGE;
  if (page.empty()) GTEST_SKIP() << "help2man was not found when this build was set up: no manual page was made";
  if (!Have("man")) GTEST_SKIP() << "no man(1) to read the manual page with (Debian's man-db)";
  // The wide setting keeps phrases searched for below from being broken across lines, and the
  // empty MAN_KEEP_FORMATTING has man drop its formatting codes when writing to a pipe. Errors of
  // man join the text and show up in a failure.
  const std::string shown = Shell("MANWIDTH=200 MAN_KEEP_FORMATTING= man -l " + ShellQuoted(page) + " 2>&1");
  for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS"})
    EXPECT_NE(shown.find(heading), std::string::npos) << heading << "\n" << shown;
  EXPECT_NE(shown.find("pagelore bookmarks FILE"), std::string::npos) << shown;
  EXPECT_NE(shown.find("PAGELORE_PASSWORD"), std::string::npos);
  const std::vector<std::string> options = HelpOptions();
  // Guards the loop below: if the help's layout changed and HelpOptions found little, it would
  // pass without checking much.
  ASSERT_GT(options.size(), 15u);
  for (const std::string& option : options) EXPECT_NE(shown.find(option), std::string::npos) << option;
}

TEST(Completion, OffersWhatEachCommandTakes) {
  if (!Have("bash")) GTEST_SKIP() << "no bash";
  // Plays the part of bash: fills COMP_WORDS, points COMP_CWORD at the last word and calls the
  // completion function. Words is shell text, so "pagelore ''" makes two words, the empty one at
  // index 1 being completed.
  auto complete = [](const std::string& Words) {
    const std::string script =
        "source " + ShellQuoted(PAGELORE_COMPLETION) + "; COMP_WORDS=(" + Words +
        "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pagelore; printf '%s\\n' \"${COMPREPLY[@]}\"";
    std::set<std::string> words;
    std::istringstream in(Shell("bash -c " + ShellQuoted(script)));
    std::string w;
    // With no completions printf still prints one empty line, which is skipped.
    while (std::getline(in, w))
      if (!w.empty()) words.insert(w);
    return words;
  };
  EXPECT_EQ(complete("pagelore ''"), (std::set<std::string>{"text", "info", "bookmarks"}));
  // One offer for each mode from 0 to 8.
  EXPECT_EQ(complete("pagelore text --mode ''").size(), 9u);
  EXPECT_EQ(complete("pagelore info --eol ''"), (std::set<std::string>{"unix", "dos"}));
  const std::string samples = ShellQuoted(PAGELORE_SOURCE_DIR "/samples/s");
  // Holds while sample.pdf is the one name in samples starting with s that the completion offers.
  EXPECT_EQ(complete("pagelore info " + samples), (std::set<std::string>{PAGELORE_SOURCE_DIR "/samples/sample.pdf"}));
  for (const char* command : {"text", "info", "bookmarks"}) {
    SCOPED_TRACE(command);
    const std::set<std::string> offered = complete(std::string("pagelore ") + command + " -");
    for (const std::string& option : offered) EXPECT_TRUE(Takes(command, option)) << "offered, not taken: " << option;
    for (const std::string& option : HelpOptions()) {
      // The parser decides what must be offered, so an option that the command refuses may be
      // missing; --version is exempt in this direction only.
      if (option != "--version" && Takes(command, option)) {
        EXPECT_TRUE(offered.count(option)) << "taken, not offered: " << option;
      }
    }
  }
}

}  // namespace
}  // namespace pagelore
