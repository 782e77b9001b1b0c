// Where the tool reads a PDF file from besides a UTF-8 name: standard input
// ("-", a pipe or a redirected file) and names whose bytes are not UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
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

// Already quoted for the shell, so the tests paste it straight into command text; quoting it again
// would break the name.
const std::string kSample = ShellQuoted(PAGELORE_SOURCE_DIR "/samples/sample.pdf");

// Reads in binary so that line ends and form feeds compare byte for byte. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CliInput, StandardInputIsTheFileNamedByADash) {
  const std::string byName = RunCli("text " + kSample).Out;
  // An empty text here would let the comparisons below pass with nothing read.
  ASSERT_FALSE(byName.empty());
  // Through a pipe (no size, nothing to map) and as a redirected file.
  EXPECT_EQ(RunCli("text - - < " + kSample).Out, byName);
  // The shell reports the status of a pipeline's last command, so the 0 expected below is the
  // tool's own and not that of cat.
  const std::string piped = "cat " + kSample + " | " + ShellQuoted(PAGELORE_CLI_PATH);
  test::TTempFile out("");
  EXPECT_EQ(std::system((piped + " text - " + ShellQuoted(out.Path())).c_str()), 0);
  EXPECT_EQ(ReadAll(out.Path()), byName);
  // In second place the dash stands for standard output, even when the input is a named file.
  EXPECT_EQ(RunCli("text " + kSample + " -").Out, byName);
  TCliRun info = RunCli("info - < " + kSample);
  EXPECT_EQ(info.Status, 0) << info.Err;
  // The number is the size of sample.pdf itself, so a changed sample needs a new number here.
  EXPECT_NE(info.Out.find("File size:       1970 bytes\n"), std::string::npos) << info.Out;
  EXPECT_EQ(RunCli("bookmarks - < " + kSample).Out, RunCli("bookmarks " + kSample).Out);
}

TEST(CliInput, StandardInputThatIsNoDocumentSaysWhy) {
  test::TTempFile notPdf("plain text, not a PDF\n", ".txt");
  // The header and the %%EOF line mark it as a PDF file, but there is no object between them to
  // rebuild a document from.
  test::TTempFile damaged("%PDF-1.4\nnot one object of a PDF file follows\n%%EOF\n");
  test::TPdfBuilder b = test::SimpleDocument({"BT ET"});
  // The document itself is sound; only the handler's name is unknown, which must be told apart
  // from damage and from a missing password.
  int enc = b.Add("<< /Filter /SomeoneElsesHandler /V 1 /R 2 /O <00> /U <00> /P -4 >>");
  b.TrailerExtra = "/Encrypt " + std::to_string(enc) + " 0 R /ID [<0102> <0102>]";
  test::TTempFile unsupported(b.Build());
  const struct {
    std::string Input;
    const char* Message;
  } cases[] = {
      {"/dev/null", "pagelore: standard input: is empty, not a PDF file"},
      {notPdf.Path(), "pagelore: standard input: is not a PDF file"},
      {damaged.Path(), "pagelore: standard input: is a PDF file damaged beyond repair"},
      {unsupported.Path(), "pagelore: standard input: is encrypted in a way this tool cannot read"},
  };
  for (const auto& c : cases) {
    TCliRun r = RunCli("text - < " + ShellQuoted(c.Input));
    EXPECT_EQ(r.Status, 1) << c.Input;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Input << "\n" << r.Err;
    // The reason goes to standard error alone, so a script reading the output gets no stray text.
    EXPECT_EQ(r.Out, "");
  }
}

TEST(CliInput, PasswordsOfStandardInput) {
  std::string shared = test::SharedDir();
  if (shared.empty()) GTEST_SKIP() << "the shared corpus is not here";
  const std::string file = ShellQuoted(shared + "/corpus/encrypted/aes256_r6.pdf");
  // The empty assignment hides any PAGELORE_PASSWORD that the test run itself inherited.
  TCliRun none = RunCli("info - < " + file, "PAGELORE_PASSWORD=");
  EXPECT_EQ(none.Status, 1);
  EXPECT_NE(none.Err.find("standard input: is encrypted and needs a password"), std::string::npos) << none.Err;
  TCliRun wrong = RunCli("info --password wrong - < " + file);
  EXPECT_NE(wrong.Err.find("standard input: the password was not accepted"), std::string::npos) << wrong.Err;
  EXPECT_EQ(RunCli("text --password user - < " + file).Out, RunCli("text --password user " + file).Out);
}

TEST(CliInput, NamesThatAreNotUtf8Open) {
  // "café" in Latin-1: the é is one byte, 0xE9, which is no UTF-8.
  test::TTempFile latin1(test::SimpleDocument({"BT /F1 12 Tf 72 700 Td (caf\\351) Tj ET"}).Build(), "-caf\xE9.pdf");
  const std::string name = ShellQuoted(latin1.Path());
  TCliRun text = RunCli("text " + name);
  EXPECT_EQ(text.Status, 0) << text.Err;
  // The octal escape \351 in the page is the byte 0xE9, é in the font's encoding, and comes out as
  // the two UTF-8 bytes C3 A9. The form feed ends the page.
  EXPECT_EQ(text.Out, "\n\ncaf\xC3\xA9\f");
  EXPECT_EQ(RunCli("info " + name).Status, 0);
  EXPECT_EQ(RunCli("bookmarks " + name).Status, 0);
  // Failures still name the file as given.
  test::TTempFile notPdf("plain text\n", "-\xE9t\xE9.txt");
  TCliRun refused = RunCli("text " + ShellQuoted(notPdf.Path()));
  EXPECT_EQ(refused.Status, 1);
  // The path must come back byte for byte, with both 0xE9 bytes neither replaced nor converted.
  EXPECT_NE(refused.Err.find(notPdf.Path() + ": is not a PDF file"), std::string::npos) << refused.Err;
  TCliRun missing = RunCli("text " + ShellQuoted("/no/such/caf\xE9.pdf"));
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("caf\xE9.pdf: no such file"), std::string::npos);
}

}  // namespace
}  // namespace pagelore
