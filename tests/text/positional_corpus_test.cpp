// Page text modes 3 to 8 on every page of the shared corpus: each request
// runs to its end, modes 5 and 6 repeat the records of 3 and 4, and mode 8
// text is compared with the peer extraction beside each file by word overlap
// (F1), beside the F1 of mode 0 for the same file. The table is printed; no
// file has to reach a given score.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/engine.h"
#include "platform/unicode.h"
#include "support/corpus.h"
#include "support/positional_pages.h"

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

// The text of every page of a shared file in Mode, pages joined; empty when it is not there.
std::string SharedFileText(const std::string& Relative, int Mode, TEngine& Engine) {
  const std::string dir = test::SharedDir();
  if (dir.empty() || Engine.LoadFromFile(Utf8ToUtf16(dir + "/" + Relative), u"") != 1) return {};
  std::string all;
  for (int p = 1; p <= Engine.PageCount(); ++p) {
    Engine.SelectPage(p);
    std::u16string t;
    Engine.GetPageText(Mode, t);
    all += Utf16ToUtf8(t) + "\n";
  }
  return all;
}

TEST(PositionalCorpus, VerticalColumnsStayOnThePageAndReadRightToLeft) {
  TEngine engine;
  const std::string records = SharedFileText("corpus/cjk/cjk_vertical_cmaps_reportlab.pdf", 3, engine);
  if (records.empty()) GTEST_SKIP() << "the shared corpus is not here";
  const double width = engine.PageWidth(), height = engine.PageHeight();
  int corners = 0;
  for (size_t pos = 0; (pos = records.find("\",#", pos)) != std::string::npos; ++pos) {
    // "font",colour,size, then eight coordinates.
    const char* at = records.c_str() + records.find(',', records.find(',', pos + 2) + 1) + 1;
    for (int k = 0; k < 8; ++k, ++corners) {
      char* end;
      const double v = std::strtod(at, &end);
      EXPECT_GE(v, 0) << records;
      EXPECT_LE(v, k % 2 ? height : width) << records;
      at = end + 1;
    }
  }
  EXPECT_EQ(corners, 6 * 8);
  // The Japanese, Chinese and Korean columns come right to left.
  const std::string grid = SharedFileText("corpus/cjk/cjk_vertical_cmaps_reportlab.pdf", 7, engine);
  const size_t first = grid.find("日本語のテキスト"), second = grid.find("吾輩は猫である"),
               chinese = grid.find("简体中文文本"), korean = grid.find("한국어로");
  ASSERT_NE(korean, std::string::npos) << grid;
  EXPECT_LT(first, second);
  EXPECT_LT(second, chinese);
  EXPECT_LT(chinese, korean);
}

TEST(PositionalCorpus, Mode8KeepsLinesWholeAcrossFonts) {
  // Files that set a line in several fonts (subsets, bold words, links):
  // mode 8 reads as the peer does.
  for (const char* file : {"corpus/fonts/cff_opentype_cairo.pdf", "corpus/fonts/type1_embedded_cairo.pdf",
                           "corpus/fonts/truetype_kerning_ligatures_cairo.pdf",
                           "external/py-pdf-sample-files/016-libre-office-link/libre-office-link.pdf"}) {
    TEngine engine;
    const std::string ours = SharedFileText(file, 8, engine);
    if (ours.empty()) GTEST_SKIP() << "the shared corpus is not here";
    std::filesystem::path peerPath = std::filesystem::path(test::SharedDir()) / file;
    const std::string peer = test::ReadFileText(peerPath.replace_extension(".pdftotext.txt"));
    int nOurs, nPeer;
    EXPECT_GE(test::WordOverlapF1(ours, peer, nOurs, nPeer), 0.95) << file;
  }
}

}  // namespace
}  // namespace pagelore
