// The command-line tool as a shell user meets it: output, messages and exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/pdf_builder.h"

namespace pagelore {
namespace {

struct TRun {
  int Status;
  std::string Out;  // standard output and standard error together
};

TRun RunCli(const std::string& args, const std::string& env = "") {
  std::string cmd = env + " '" PAGELORE_CLI_PATH "' " + args + " 2>&1";
  TRun r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  int st = pclose(p);
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(Cli, HelpVersionAndUsage) {
  TRun help = RunCli("--help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("Usage: pagelore"), std::string::npos);
  EXPECT_EQ(RunCli("--version").Status, 0);
  for (const char* bad : {"", "frobnicate x.pdf", "text", "info --mode", "text -f x a.pdf", "info a b", "--bogus"})
    EXPECT_EQ(RunCli(bad).Status, 2) << bad;
}

TEST(Cli, OpenFailuresAreExplained) {
  test::TTempFile notPdf("plain text, not a PDF\n", ".txt");
  TRun missing = RunCli("info /no/such/file.pdf");
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Out.find("cannot open"), std::string::npos);
  TRun junk = RunCli("info '" + notPdf.Path() + "'");
  EXPECT_EQ(junk.Status, 1);
  EXPECT_NE(junk.Out.find("not a PDF"), std::string::npos);
}

TEST(Cli, InfoOfTheSample) {
  TRun r = RunCli("info '" PAGELORE_SOURCE_DIR "/samples/sample.pdf'");
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Out.find("Title:           Pagelore sample\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Pages:           1\n"), std::string::npos);
  EXPECT_NE(r.Out.find("PDF version:     1.4\n"), std::string::npos);
  TRun b = RunCli("bookmarks --lf '" PAGELORE_SOURCE_DIR "/samples/sample.pdf'");
  EXPECT_EQ(b.Out, "[Ovrix LeafBinder BookMark File]\nPage:01 Introduction\nPage:01 Second section\n");
}

TEST(Cli, PasswordsFromTheOptionOrTheEnvironment) {
  std::string shared = test::SharedDir();
  if (shared.empty()) GTEST_SKIP() << "the shared corpus is not here";
  std::string file = "'" + shared + "/corpus/encrypted/aes256_r6.pdf'";
  TRun wrong = RunCli("info --password secretword " + file);
  EXPECT_EQ(wrong.Status, 1);
  EXPECT_NE(wrong.Out.find("password was not accepted"), std::string::npos);
  EXPECT_EQ(wrong.Out.find("secretword"), std::string::npos);  // never echoed
  EXPECT_EQ(RunCli("info --password user " + file).Status, 0);
  EXPECT_EQ(RunCli("info " + file, "PAGELORE_PASSWORD=owner").Status, 0);
}

}  // namespace
}  // namespace pagelore
