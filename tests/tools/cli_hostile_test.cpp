// The tool on hostile and damaged files: a failure is said, never passed
// off as a page without text.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pagelore
