// Page text modes 3 to 8 on every page of the shared corpus: each request
// runs to its end, modes 5 and 6 repeat the records of 3 and 4, and mode 8
// text is compared with the peer extraction beside each file by word overlap
// (F1), beside the F1 of mode 0 for the same file. The table is printed; no
// file has to reach a given score.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/engine.h"
#include "platform/unicode.h"
#include "positional_pages.h"
#include "support/corpus.h"

namespace pagelore {
namespace {

TEST(PositionalCorpus, EveryPageInEveryModeAndTheWordOverlapOfMode8) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not here";
  std::string table;
  int pagesRun = 0;
  for (const test::TCorpusFile& f : files) {
    TEngine engine;
    std::string ours, direct;
    if (engine.LoadFromFile(Utf8ToUtf16(f.Path.string()), Utf8ToUtf16(f.UserPassword)) == 1) {
      for (int p = 1; p <= engine.PageCount(); ++p) {
        engine.SelectPage(p);
        std::u16string text[9];
        for (int mode = 3; mode <= 8; ++mode) engine.GetPageText(mode, text[mode]);
        EXPECT_EQ(test::AlternateLines(text[5], false), text[3]) << f.Path.string() << " page " << p;
        EXPECT_EQ(test::AlternateLines(text[6], false), text[4]) << f.Path.string() << " page " << p;
        ours += Utf16ToUtf8(text[8]);
        ours += '\n';
        engine.GetPageText(0, text[0]);
        direct += Utf16ToUtf8(text[0]);
        direct += '\n';
        ++pagesRun;
      }
    }
    std::string peer = f.Beside(".pdftotext.txt");
    if (peer.find_first_not_of(" \n\f\r\t") == std::string::npos) {
      std::string m = f.Beside(".mutool.txt");
      if (!m.empty()) peer = m;
    }
    std::filesystem::path ref = f.Path;
    if (peer.empty() && !std::filesystem::exists(ref.replace_extension(".pdftotext.txt"))) continue;
    int nOurs, nPeer, nDirect;
    double f1 = test::WordOverlapF1(ours, peer, nOurs, nPeer);
    double f1Direct = test::WordOverlapF1(direct, peer, nDirect, nPeer);
    char line[512];
    std::snprintf(line, sizeof line, "%.3f  %.3f  %6d %6d  %s\n", f1, f1Direct, nOurs, nPeer,
                  f.Path.filename().string().c_str());
    table += line;
  }
  std::printf("F1 mode 8, mode 0  words: mode 8  peer  file\n%s", table.c_str());
  EXPECT_GT(pagesRun, 600);
}

}  // namespace
}  // namespace pagelore
