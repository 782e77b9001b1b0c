// docs/output-formats.md: every example in it is what the tool prints now.
// An example is a fenced block whose first line is "$ pagelore ARGS"; the
// rest of the block is the output, run in the source folder.
//
// After a deliberate change of an output, rewrite the examples with
//   bash scripts/update-output-examples.sh
// (this test with PAGELORE_UPDATE_EXAMPLES=1 set), and read the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli_run.h"

namespace pagelore {
namespace {

const char kDoc[] = PAGELORE_SOURCE_DIR "/docs/output-formats.md";

struct TExample {
  size_t Line;          // of the command, 1-based
  std::string Command;  // after "$ pagelore "
  size_t First, Count;  // the output lines: their index in the file and how many
};

std::vector<std::string> ReadLines(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<TExample> FindExamples(const std::vector<std::string>& Lines) {
  std::vector<TExample> examples;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (Lines[i].rfind("```", 0) != 0) continue;
    size_t end = i + 1;
    while (end < Lines.size() && Lines[end].rfind("```", 0) != 0) ++end;
    if (end > i + 1 && Lines[i + 1].rfind("$ pagelore ", 0) == 0)
      examples.push_back({i + 2, Lines[i + 1].substr(11), i + 2, end - i - 2});
    i = end;
  }
  return examples;
}

std::string Joined(const std::vector<std::string>& Lines, size_t First, size_t Count) {
  std::string out;
  for (size_t k = First; k < First + Count; ++k) out += Lines[k] + "\n";
  return out;
}

std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The mode an example's command asks for, -1 for commands other than text.
int ModeOf(const std::string& Command) {
  if (Command.rfind("text ", 0) != 0) return -1;
  static const std::pair<const char*, int> kNames[] = {{"--raw", 0},   {"--records", 2}, {"--blocks", 3},
                                                       {"--words", 4}, {"--layout", 7},  {"--plain", 8}};
  for (const auto& [name, mode] : kNames)
    if (Command.find(std::string(name) + " ") != std::string::npos) return mode;
  size_t m = Command.find("--mode ");
  return m == std::string::npos ? 0 : std::atoi(Command.c_str() + m + 7);
}

TEST(OutputFormatsDoc, ExamplesAreWhatTheToolPrints) {
  std::vector<std::string> lines = ReadLines(kDoc);
  ASSERT_FALSE(lines.empty()) << kDoc;
  std::vector<TExample> examples = FindExamples(lines);
  const bool update = std::getenv("PAGELORE_UPDATE_EXAMPLES") != nullptr;
  std::set<int> modes;
  std::vector<std::string> rewritten;
  size_t copied = 0;
  for (const TExample& e : examples) {
    test::TCliRun r = test::RunCli(e.Command, "", PAGELORE_SOURCE_DIR);
    ASSERT_EQ(r.Status, 0) << "line " << e.Line << ": pagelore " << e.Command << "\n" << r.Err;
    if (ModeOf(e.Command) >= 0 && e.Command.find("--json") == std::string::npos) modes.insert(ModeOf(e.Command));
    ASSERT_EQ(r.Out.find('\f'), std::string::npos) << "line " << e.Line << ": give examples --nopgbrk";
    ASSERT_TRUE(r.Out.empty() || r.Out.back() == '\n') << "line " << e.Line;
    if (update) {
      rewritten.insert(rewritten.end(), lines.begin() + static_cast<long>(copied),
                       lines.begin() + static_cast<long>(e.First));
      for (const std::string& l : SplitLines(r.Out)) rewritten.push_back(l);
      copied = e.First + e.Count;
      continue;
    }
    EXPECT_EQ(Joined(lines, e.First, e.Count), r.Out)
        << "docs/output-formats.md line " << e.Line << ": the example of `pagelore " << e.Command
        << "` is not what the tool prints. If the new output is right, run\n"
           "  bash scripts/update-output-examples.sh\n"
           "which rewrites every example from the tool, and check the diff.";
  }
  if (update) {
    rewritten.insert(rewritten.end(), lines.begin() + static_cast<long>(copied), lines.end());
    std::ofstream out(kDoc, std::ios::binary);
    for (const std::string& l : rewritten) out << l << "\n";
    std::printf("rewrote %zu examples in %s\n", examples.size(), kDoc);
  }
  // A section per mode, each with its example.
  for (int mode = 0; mode <= 8; ++mode) EXPECT_TRUE(modes.count(mode)) << "no example of mode " << mode;
}

}  // namespace
}  // namespace pagelore
