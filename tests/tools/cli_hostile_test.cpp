// The tool on hostile and damaged files: a failure is said, never passed
// off as a page without text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "support/pdf_builder.h"
#include "tools/cli_run.h"

namespace pagelore {
namespace {

using test::RunCli;
using test::ShellQuoted;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Memory that runs out while a page is read is an error of its own, with
// exit code 1, and the output file keeps its old text.
TEST(CliHostile, OutOfMemoryIsReportedAsSuch) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer does not run under a limit of address space";
  test::TPdfBuilder b = test::SimpleDocument({""});
  b.SetStream(5, "/Filter /FlateDecode",
              test::FlateBytes("BT /F1 12 Tf 72 700 Td (Bomb) Tj ET" + std::string(size_t(300) << 20, ' ')));
  test::TTempFile pdf(b.Build());
  test::TTempFile out("old text", ".txt");
  for (const char* mode : {"0", "3", "8"}) {
    test::TCliRun r =
        RunCli("text --mode " + std::string(mode) + " " + ShellQuoted(pdf.Path()) + " " + ShellQuoted(out.Path()),
               "ulimit -v 262144;");
    EXPECT_EQ(r.Status, 1) << mode << r.Err;
    EXPECT_NE(r.Err.find(": page 1: out of memory"), std::string::npos) << r.Err;
  }
  std::ifstream old(out.Path());
  std::string kept((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "old text");
  // Without the limit the same file reads, up to the bound of what one stream may decode to.
  test::TCliRun r = RunCli("text " + ShellQuoted(pdf.Path()) + " -");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("Bomb"), std::string::npos);
}

// A file cut short reads what survives, with one warning line; info says
// what was rebuilt; a file with nothing left is refused.
TEST(CliHostile, DamageIsReported) {
  test::TPdfBuilder b = test::SimpleDocument({"BT /F1 12 Tf 72 700 Td (First page) Tj ET", "BT (Second) Tj ET"});
  const std::string pdf = b.Build();
  test::TTempFile cut(pdf.substr(0, static_cast<size_t>(b.OffsetOf(6))));
  test::TCliRun text = RunCli("text " + ShellQuoted(cut.Path()) + " -");
  EXPECT_EQ(text.Status, 0);
  EXPECT_NE(text.Out.find("First page"), std::string::npos);
  EXPECT_EQ(text.Err,
            "pagelore: " + cut.Path() + ": warning: the file is damaged; rebuilt cross-reference table, trailer\n");
  test::TCliRun info = RunCli("info " + ShellQuoted(cut.Path()));
  EXPECT_NE(info.Out.find("\nRepaired:        yes (cross-reference table, trailer)\n"), std::string::npos) << info.Out;
  test::TTempFile sound(pdf);
  test::TCliRun clean = RunCli("info " + ShellQuoted(sound.Path()));
  EXPECT_EQ(clean.Out.find("Repaired"), std::string::npos);
  EXPECT_EQ(clean.Err, "");

  test::TTempFile gone(pdf.substr(0, static_cast<size_t>(b.OffsetOf(5)) + 3));
  test::TCliRun refused = RunCli("text " + ShellQuoted(gone.Path()) + " -");
  EXPECT_EQ(refused.Status, 1);
  EXPECT_NE(refused.Err.find("damaged beyond repair"), std::string::npos) << refused.Err;
}

// A file of a few hundred bytes that claims billions of pages has the pages it holds.
TEST(CliHostile, APageCountTheFileCannotHold) {
  test::TPdfBuilder b = test::SimpleDocument({"BT /F1 12 Tf 72 700 Td (Only page) Tj ET"});
  b.Set(2, "<< /Type /Pages /Count 9999999999 /Kids [4 0 R] >>");
  test::TTempFile pdf(b.Build());
  for (const char* mode : {"0", "3", "7", "8"}) {
    test::TCliRun r = RunCli("text --mode " + std::string(mode) + " " + ShellQuoted(pdf.Path()) + " -");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\f'), 1) << mode;
  }
  EXPECT_NE(RunCli("info " + ShellQuoted(pdf.Path())).Out.find("Pages:           1\n"), std::string::npos);
}

}  // namespace
}  // namespace pagelore
