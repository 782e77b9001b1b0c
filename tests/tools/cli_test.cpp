// The command-line tool as a shell user meets it: usage errors, messages,
// exit codes, line ends, page breaks, mode names and the progress indicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/pdf_builder.h"
#include "tools/cli_run.h"

namespace pagelore {
namespace {

using test::RunCli;
using test::ShellQuoted;
using test::TCliRun;

const std::string kSample = ShellQuoted(PAGELORE_SOURCE_DIR "/samples/sample.pdf");

std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
  for (size_t p = Text.find(From); p != std::string::npos; p = Text.find(From, p + To.size()))
    Text.replace(p, From.size(), To);
  return Text;
}

std::string WithSample(const std::string& Args) {
  return Replaced(Args, "SAMPLE", kSample);
}

std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Cli, HelpListsEveryModeWithItsName) {
  TCliRun help = RunCli("--help");
  EXPECT_EQ(help.Status, 0);
  for (const char* line :
       {"  0 --raw ", "  1  ", "  2 --records ", "  3 --blocks ", "  4 --words ", "  5  ", "  6  ", "  7 --layout ",
        "  8 --plain ", "docs/output-formats.md", "--eol unix|dos", "--nopgbrk", "--json", "--raw-dates", "-q "})
    EXPECT_NE(help.Out.find(line), std::string::npos) << line;
  EXPECT_EQ(RunCli("--version").Status, 0);
}

TEST(Cli, UsageErrorsExitTwoAndNameTheProblem) {
  // The sample has two pages.
  const struct {
    const char* Args;
    const char* Message;
  } cases[] = {
      {"", "no command given"},
      {"frobnicate SAMPLE", "unknown command 'frobnicate'"},
      {"text", "no FILE given"},
      {"info SAMPLE extra", "too many arguments"},
      {"--bogus SAMPLE", "unknown option --bogus"},
      {"text --mode 9 SAMPLE", "mode 9 does not exist: the modes are 0 to 8"},
      {"text --mode -1 SAMPLE", "mode -1 does not exist"},
      {"text --mode x SAMPLE", "--mode needs a whole number, not 'x'"},
      {"text SAMPLE --mode", "--mode needs a value"},
      {"text -f 3 SAMPLE", "first page 3 is after the last page of the document (it has 2 pages)"},
      {"text -f 3 -l 9999 SAMPLE", "first page 3 is after the last page of the document (it has 2 pages)"},
      {"text -f 2 -l 1 SAMPLE", "first page 2 is after the last page asked for (1)"},
      {"text -f 0 SAMPLE", "first page 0: pages are numbered from 1"},
      {"info -f 7 SAMPLE", "first page 7 is after the last page of the document"},
      {"text --eol mac SAMPLE", "--eol takes unix or dos, not 'mac'"},
      {"text --layout --raw SAMPLE", "two modes asked for (--layout and --raw)"},
      {"text --json SAMPLE", "--json writes the records of modes 2 to 6 and 8; mode 0 is plain text"},
      {"text --json --layout SAMPLE", "mode 7 is plain text"},
      {"info --mode 3 SAMPLE", "option --mode applies to the text command only"},
      {"bookmarks -f 1 SAMPLE", "option -f applies to the text and info commands only"},
      {"text --raw-dates SAMPLE", "option --raw-dates applies to the info command only"},
      {"info --exact SAMPLE", "option --exact applies to the text command only"},
      {"text --nopgbrk=1 SAMPLE", "option --nopgbrk takes no value"},
  };
  for (const auto& c : cases) {
    TCliRun r = RunCli(WithSample(c.Args));
    EXPECT_EQ(r.Status, 2) << c.Args;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << "\n" << r.Err;
    EXPECT_NE(r.Err.find("Try 'pagelore --help'."), std::string::npos) << c.Args;
    EXPECT_EQ(r.Out, "") << c.Args;
  }
}

TEST(Cli, OpenFailuresSayWhy) {
  test::TTempFile notPdf("plain text, not a PDF\n", ".txt");
  test::TTempFile damaged("%PDF-1.4\nnot one object of a PDF file follows\n%%EOF\n");
  test::TPdfBuilder b = test::SimpleDocument({"BT ET"});
  int enc = b.Add("<< /Filter /SomeoneElsesHandler /V 1 /R 2 /O <00> /U <00> /P -4 >>");
  b.TrailerExtra = "/Encrypt " + std::to_string(enc) + " 0 R /ID [<0102> <0102>]";
  test::TTempFile unsupported(b.Build());
  const struct {
    std::string File;
    const char* Message;
  } cases[] = {
      {"/no/such/file.pdf", ": no such file"},
      {std::filesystem::temp_directory_path().string(), ": is a directory, not a PDF file"},
      {notPdf.Path(), ": is not a PDF file"},
      {damaged.Path(), ": is a PDF file damaged beyond repair"},
      {unsupported.Path(), ": is encrypted in a way this tool cannot read"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"info ", "text ", "bookmarks "}) {
      TCliRun r = RunCli(command + ShellQuoted(c.File));
      EXPECT_EQ(r.Status, 1) << command << c.File;
      EXPECT_NE(r.Err.find(c.File + c.Message), std::string::npos) << command << c.File << "\n" << r.Err;
      EXPECT_EQ(r.Out, "");
    }
  }
}

TEST(Cli, PasswordsFromTheOptionOrTheEnvironment) {
  std::string shared = test::SharedDir();
  if (shared.empty()) GTEST_SKIP() << "the shared corpus is not here";
  std::string file = ShellQuoted(shared + "/corpus/encrypted/aes256_r6.pdf");
  TCliRun none = RunCli("info " + file, "PAGELORE_PASSWORD=");
  EXPECT_EQ(none.Status, 1);
  EXPECT_NE(none.Err.find("is encrypted and needs a password: give it with --password or in PAGELORE_PASSWORD"),
            std::string::npos)
      << none.Err;
  TCliRun wrong = RunCli("info --password secretword " + file);
  EXPECT_EQ(wrong.Status, 1);
  EXPECT_NE(wrong.Err.find(": the password was not accepted"), std::string::npos) << wrong.Err;
  EXPECT_EQ(wrong.Err.find("secretword"), std::string::npos);  // never echoed
  TCliRun user = RunCli("info --password user " + file);
  EXPECT_EQ(user.Status, 0);
  EXPECT_NE(user.Out.find("Encrypted:       yes (AES, 256-bit key, revision 6)\n"), std::string::npos) << user.Out;
  EXPECT_EQ(RunCli("info " + file, "PAGELORE_PASSWORD=owner").Status, 0);
  EXPECT_EQ(RunCli("info --password=user " + file).Status, 0);
}

TEST(Cli, LineEndsFollowEol) {
  for (const char* command : {"text SAMPLE", "text --mode 3 SAMPLE", "info SAMPLE", "bookmarks SAMPLE",
                              "bookmarks --json SAMPLE", "text --json --mode 5 SAMPLE"}) {
    SCOPED_TRACE(command);
    std::string args = WithSample(command);
    TCliRun dos = RunCli(args + " --eol dos"), unix = RunCli(args + " --eol unix");
    ASSERT_EQ(dos.Status, 0);
    EXPECT_EQ(unix.Out.find('\r'), std::string::npos);
    EXPECT_NE(dos.Out.find("\r\n"), std::string::npos);
    EXPECT_EQ(Replaced(dos.Out, "\r\n", "\n"), unix.Out);
    EXPECT_EQ(RunCli(args + " --lf").Out, unix.Out);
    EXPECT_EQ(RunCli(args + " -eol=dos").Out, dos.Out);  // pdftotext's spelling
    EXPECT_EQ(RunCli(args).Out, unix.Out);               // the platform's: Linux
  }
}

TEST(Cli, PageBreaksAndNopgbrk) {
  // Mode 0's pages end without a line end, mode 3's with one.
  TCliRun running = RunCli("text " + kSample), blocks = RunCli("text --mode 3 " + kSample);
  ASSERT_EQ(std::count(running.Out.begin(), running.Out.end(), '\f'), 2);
  EXPECT_EQ(running.Out.back(), '\f');
  EXPECT_EQ(RunCli("text --nopgbrk " + kSample).Out, Replaced(running.Out, "\f", "\n"));
  EXPECT_EQ(RunCli("text --nopgbrk --mode 3 " + kSample).Out, Replaced(blocks.Out, "\f", ""));
  EXPECT_EQ(RunCli("text --nopgbrk --eol dos " + kSample).Out,
            Replaced(Replaced(running.Out, "\n", "\r\n"), "\f", "\r\n"));
  // A form feed of the text itself never reads as a page break.
  test::TTempFile ff(test::SimpleDocument({"BT /F1 12 Tf 72 700 Td (a\\014b) Tj ET"}).Build());
  EXPECT_EQ(RunCli("text " + ShellQuoted(ff.Path())).Out, "\n\na b\f");
}

TEST(Cli, ModeNamesAreTheirModes) {
  const std::pair<const char*, int> names[] = {{"--raw", 0},   {"--records", 2}, {"--blocks", 3},
                                               {"--words", 4}, {"--layout", 7},  {"--plain", 8}};
  for (const auto& [name, mode] : names) {
    std::string expected = RunCli("text --mode " + std::to_string(mode) + " " + kSample).Out;
    EXPECT_EQ(RunCli(std::string("text ") + name + " " + kSample).Out, expected) << name;
    EXPECT_EQ(RunCli(std::string("text ") + (name + 1) + " " + kSample).Out, expected) << name + 1;
    EXPECT_EQ(RunCli("text --mode=" + std::to_string(mode) + " " + kSample).Out, expected) << name;
  }
  EXPECT_EQ(RunCli("text --mode 1 " + kSample).Out, RunCli("text " + kSample).Out);
  EXPECT_EQ(RunCli("text --mode 7 --layout " + kSample).Status, 0);  // the same mode twice is no conflict
}

TEST(Cli, PageRangeAndOutputFile) {
  TCliRun second = RunCli("text -f 2 " + kSample);
  ASSERT_EQ(second.Status, 0);
  EXPECT_EQ(RunCli("text -f 1 -l 2 " + kSample).Out, RunCli("text -l 1 " + kSample).Out + second.Out);
  // A last page past the end means the end; info takes the range the same way.
  EXPECT_EQ(RunCli("text -l 9999 " + kSample).Out, RunCli("text " + kSample).Out);
  EXPECT_EQ(RunCli("text -f 2 -l 3 " + kSample).Out, second.Out);
  EXPECT_EQ(RunCli("info -l 9999 " + kSample).Out, RunCli("info -f 1 -l 2 " + kSample).Out);
  // A document without pages: an empty range from page 1, not an error.
  test::TTempFile none(test::SimpleDocument({}).Build());
  for (const char* args : {"text -f 1 ", "text -f 1 -l 9999 ", "text --json --blocks -f 1 ", "text "}) {
    TCliRun empty = RunCli(args + ShellQuoted(none.Path()));
    EXPECT_EQ(empty.Status, 0) << args << empty.Err;
    EXPECT_EQ(empty.Out, "") << args;
  }
  EXPECT_EQ(RunCli("text -f 2 " + ShellQuoted(none.Path())).Status, 2);
  test::TTempFile out("");
  TCliRun toFile = RunCli("text -f 2 " + kSample + " " + ShellQuoted(out.Path()));
  EXPECT_EQ(toFile.Status, 0);
  EXPECT_EQ(toFile.Out, "");
  EXPECT_EQ(ReadAll(out.Path()), second.Out);
  EXPECT_EQ(RunCli("text -f 2 " + kSample + " -").Out, second.Out);
  TCliRun unwritable = RunCli("text " + kSample + " /no/such/folder/out.txt");
  EXPECT_EQ(unwritable.Status, 1);
  EXPECT_NE(unwritable.Err.find("/no/such/folder/out.txt: cannot write the output file"), std::string::npos);
}

// The typescript of Command run on a pseudo-terminal (standard input,
// output and error all on it unless Command redirects them).
std::string UnderTerminal(const std::string& Command) {
  test::TTempFile log("", ".typescript");
  std::string cmd =
      "script -q -e -c " + ShellQuoted(Command) + " " + ShellQuoted(log.Path()) + " </dev/null >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << Command;
  return ReadAll(log.Path());
}

TEST(Cli, ProgressOnlyOnATerminalThatDoesNotShowTheText) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a pseudo-terminal";
  std::vector<std::string> pages;
  for (int i = 1; i <= 30; ++i)
    pages.push_back("BT /F1 12 Tf 72 700 Td (Text of page " + std::to_string(i) + ") Tj ET");
  test::TTempFile doc(test::SimpleDocument(pages).Build());
  test::TTempFile out("");
  const std::string tool = ShellQuoted(PAGELORE_CLI_PATH) + " text " + ShellQuoted(doc.Path());
  const std::string progress = "pagelore: page 30 of 30";

  std::string onTerminal = UnderTerminal(tool);
  EXPECT_NE(onTerminal.find("Text of page 30"), std::string::npos) << onTerminal;
  EXPECT_EQ(onTerminal.find("pagelore: page"), std::string::npos) << onTerminal;

  EXPECT_NE(UnderTerminal(tool + " " + ShellQuoted(out.Path())).find(progress), std::string::npos);
  std::string written = ReadAll(out.Path());
  EXPECT_NE(written.find("Text of page 30\f"), std::string::npos);
  EXPECT_EQ(written.find("pagelore"), std::string::npos);

  EXPECT_NE(UnderTerminal(tool + " - > " + ShellQuoted(out.Path())).find(progress), std::string::npos);
  EXPECT_EQ(ReadAll(out.Path()).find("pagelore"), std::string::npos);
  EXPECT_EQ(UnderTerminal(tool + " -q " + ShellQuoted(out.Path())).find("pagelore: page"), std::string::npos);

  // Standard error not a terminal: nothing there either.
  TCliRun piped = RunCli("text " + ShellQuoted(doc.Path()));
  EXPECT_EQ(piped.Err, "");
}

}  // namespace
}  // namespace pagelore
