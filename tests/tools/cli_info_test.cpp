// pagelore info: ISO 8601 dates, encryption, page sizes, file size and
// outline, checked on built files and against pdfinfo's reports of the corpus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "commands.h"
#include "support/corpus.h"
#include "support/pdf_builder.h"
#include "tools/cli_run.h"

namespace pagelore {
namespace {

TEST(CliInfo, DatesInIso8601) {
  const std::pair<const char*, const char*> cases[] = {
      {"D:20090315143000+01'00'", "2009-03-15T14:30:00+01:00"},
      {"D:20090315143000-05'30'", "2009-03-15T14:30:00-05:30"},
      {"D:20261222120000Z00'00'", "2026-12-22T12:00:00Z"},
      {"D:20090101000000-00'00'", "2009-01-01T00:00:00-00:00"},  // a date of only a year
      // Not dates: printed as the library gives them.
      {"D:20091315143000+01'00'", "D:20091315143000+01'00'"},
      {"D:2009031514300x+01'00'", "D:2009031514300x+01'00'"},
      {"D:20090315143000*01'00'", "D:20090315143000*01'00'"},
      {"D:20090315143000+0100''", "D:20090315143000+0100''"},
      {"", ""},
  };
  for (const auto& [pdf, iso] : cases) EXPECT_EQ(cli::IsoDateOf(pdf), iso) << pdf;
}

TEST(CliInfo, PagesSizesAndOutline) {
  test::TPdfBuilder b = test::SimpleDocument({"BT ET", "BT ET", "BT ET"});
  // Page 2 (object 6) is A4 landscape, with a box that does not start at 0.
  b.Set(6, "<< /Type /Page /Parent 2 0 R /MediaBox [10 10 851.89 605.276] /Contents 7 0 R >>");
  b.Set(10, "<< /ModDate (D:2009) >>");
  b.Info = 10;
  test::TTempFile doc(b.Build());
  const std::string name = test::ShellQuoted(doc.Path());
  test::TCliRun whole = test::RunCli("info " + name);
  ASSERT_EQ(whole.Status, 0);
  for (const char* line :
       {"Pages:           3\n", "Encrypted:       no\n", "Page size:       612 x 792 pts\n", "Outline:         no\n",
        "ModDate:         2009-01-01T00:00:00-00:00\n", "CreationDate:    \n"})
    EXPECT_NE(whole.Out.find(line), std::string::npos) << line << whole.Out;
  EXPECT_NE(whole.Out.find("File size:       " + std::to_string(b.Build().size()) + " bytes\n"), std::string::npos);
  EXPECT_NE(test::RunCli("info --raw-dates " + name).Out.find("ModDate:         D:20090101000000-00'00'\n"),
            std::string::npos);
  test::TCliRun range = test::RunCli("info -f 2 " + name);
  EXPECT_NE(range.Out.find("Page    2 size:  841.89 x 595.28 pts\nPage    3 size:  612 x 792 pts\n"), std::string::npos)
      << range.Out;
  EXPECT_EQ(range.Out.find("Page    1 size"), std::string::npos);
  EXPECT_EQ(range.Out.find("Page size:"), std::string::npos);
}

double Number(const std::string& Text, size_t& Pos) {
  char* end = nullptr;
  double v = std::strtod(Text.c_str() + Pos, &end);
  Pos = static_cast<size_t>(end - Text.c_str());
  return v;
}

// pdfinfo and pagelore info on the same files: encryption and its cipher, the
// first page's size and the file size.
TEST(CliInfo, AgreesWithPdfinfoOnTheCorpus) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not here";
  int compared = 0;
  for (const test::TCorpusFile& f : files) {
    if (!f.PeerOpens) continue;
    SCOPED_TRACE(f.Path.string());
    std::string peer = f.Beside(".pdfinfo.txt");
    test::TCliRun ours = test::RunCli("info " + test::ShellQuoted(f.Path.string()),
                                      "PAGELORE_PASSWORD=" + test::ShellQuoted(f.UserPassword));
    // Files we cannot open, or whose pages we count otherwise, are the load tests' concern
    // (they keep the list of known differences).
    if (ours.Status != 0 || test::PdfInfoField(ours.Out, "Pages:") != f.PeerPages) continue;
    EXPECT_EQ(test::PdfInfoField(ours.Out, "File size:"), test::PdfInfoField(peer, "File size:"));
    std::string encrypted = test::PdfInfoField(ours.Out, "Encrypted:");
    std::string peerEncrypted = test::PdfInfoField(peer, "Encrypted:");
    EXPECT_EQ(encrypted.substr(0, 3), peerEncrypted.substr(0, 3));
    const std::pair<const char*, const char*> ciphers[] = {
        {"algorithm:RC4", "(RC4, "}, {"algorithm:AES", "(AES, "}, {"algorithm:AES-256", "(AES, 256-bit key"}};
    for (const auto& [theirs, mine] : ciphers) {
      if (peerEncrypted.find(theirs) != std::string::npos) {
        EXPECT_NE(encrypted.find(mine), std::string::npos) << encrypted << " / " << peerEncrypted;
      }
    }
    std::string size = test::PdfInfoField(ours.Out, "Page size:"), peerSize = test::PdfInfoField(peer, "Page size:");
    size_t a = 0, b = 0;
    double w = Number(size, a), pw = Number(peerSize, b);
    a = size.find(" x ") + 3;
    b = peerSize.find(" x ") + 3;
    double h = Number(size, a), ph = Number(peerSize, b);
    EXPECT_NEAR(w, pw, 0.006) << size << " / " << peerSize;
    EXPECT_NEAR(h, ph, 0.006) << size << " / " << peerSize;
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

}  // namespace
}  // namespace pagelore
