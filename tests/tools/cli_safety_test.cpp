// The tool and what it writes to: never over its input, a named file replaced
// only by a complete new text, special files written as they are, and the
// password of the command line out of the process list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pdf_builder.h"
#include "tools/cli_run.h"

extern char** environ;

namespace pagelore {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::ShellQuoted;

std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of its own, removed with what it holds.
struct TTempDir {
  fs::path Path;
  TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "pagelore-safety-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TTempDir() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  std::string operator/(const std::string& Name) const { return (Path / Name).string(); }
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(Path), fs::directory_iterator()));
  }
};

std::string ManyPages() {
  std::vector<std::string> pages;
  for (int i = 0; i < 40; ++i) pages.push_back("BT /F1 12 Tf 72 700 Td (A line of text on a page of its own) Tj ET");
  return test::SimpleDocument(pages).Build();
}

TEST(CliSafety, AnOutputThatIsTheInputIsRefused) {
  TTempDir dir;
  const std::string pdf = ManyPages();
  const std::string in = dir / "in.pdf";
  std::ofstream(in, std::ios::binary) << pdf;
  fs::create_symlink(in, dir / "symbolic.pdf");
  fs::create_hard_link(in, dir / "hard.pdf");
  for (const char* out : {"in.pdf", "symbolic.pdf", "hard.pdf", "./in.pdf"}) {
    test::TCliRun r = RunCli("text in.pdf " + std::string(out), "", dir.Path.string());
    EXPECT_EQ(r.Status, 2) << out;
    EXPECT_NE(r.Err.find("is the input file"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadAll(in), pdf) << out;
  }
  EXPECT_EQ(dir.Entries(), 3u);  // nothing made beside them
}

TEST(CliSafety, ANamedOutputIsReplacedWhole) {
  TTempDir dir;
  const std::string in = dir / "in.pdf";
  std::ofstream(in, std::ios::binary) << ManyPages();
  const std::string out = dir / "out.txt";
  std::ofstream(out) << "old text";
  chmod(out.c_str(), 0640);
  const auto inode = [](const std::string& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st;
  };
  const ino_t before = inode(out).st_ino;
  ASSERT_EQ(RunCli("text " + ShellQuoted(in) + " " + ShellQuoted(out)).Status, 0);
  EXPECT_NE(ReadAll(out).find("A line of text"), std::string::npos);
  EXPECT_NE(inode(out).st_ino, before);  // a new file renamed into place
  EXPECT_EQ(inode(out).st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Entries(), 2u);

  // A run that cannot write its text (a file size limit) leaves the old file.
  std::ofstream(out) << "old text";
  test::TCliRun cut = RunCli("text " + ShellQuoted(in) + " " + ShellQuoted(out), "trap '' XFSZ; ulimit -f 1;");
  EXPECT_EQ(cut.Status, 1) << cut.Err;
  EXPECT_EQ(ReadAll(out), "old text");
  EXPECT_EQ(dir.Entries(), 2u);
}

// Starts the tool with Args, without waiting for it.
pid_t Spawn(const std::vector<std::string>& Args) {
  std::vector<char*> argv;
  std::string tool = PAGELORE_CLI_PATH;
  argv.push_back(tool.data());
  std::vector<std::string> copies = Args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ);
  return pid;
}

std::string CommandLineOf(pid_t Pid) {
  std::string s = ReadAll("/proc/" + std::to_string(Pid) + "/cmdline");
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

// A FIFO is written as it is; while the tool waits for its reader, the
// process list shows no password.
TEST(CliSafety, FifosAreWrittenAndThePasswordLeavesTheProcessList) {
  TTempDir dir;
  const std::string in = dir / "in.pdf";
  std::ofstream(in, std::ios::binary) << ManyPages();
  const std::string fifo = dir / "out.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const char* form : {"--password", "--password="}) {
    std::vector<std::string> args = {"text", in, fifo};
    if (std::string(form) == "--password") {
      args.push_back("--password");
      args.push_back("hunter2secret");
    } else {
      args.push_back("--password=hunter2secret");
    }
    pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    // The tool blocks opening the FIFO until a reader comes: by then its arguments are read.
    std::string shown;
    for (int i = 0; i < 500; ++i) {
      shown = CommandLineOf(pid);
      if (shown.find("hunter2secret") == std::string::npos && shown.find("xxxx") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(shown.find("hunter2secret"), std::string::npos) << shown;
    EXPECT_NE(shown.find("xxxxxxxxxxxxx"), std::string::npos) << shown;
    std::string text = ReadAll(fifo);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(text.find("A line of text"), std::string::npos);
  }
  EXPECT_EQ(dir.Entries(), 2u);
}

}  // namespace
}  // namespace pagelore
