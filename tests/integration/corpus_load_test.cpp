// Every file of the shared corpus opens as a peer opens it: same page count and
// header version as pdfinfo reports, and the files no peer can open fail cleanly.
#include <gtest/gtest.h>

#include <map>

#include "engine/engine.h"
#include "platform/unicode.h"
#include "support/corpus.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

// Where this library and pdfinfo knowingly disagree, and why.
const std::map<std::string, std::string> kKnownDifferences = {
    {"unreadablemetadata.pdf",
     "its page tree root is missing; the three page objects in the file are read, while pdfinfo takes 4 from "
     "the linearization dictionary and mutool finds none"},
};

TEST(CorpusLoad, OpensWhatThePeersOpen) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not here";
  int opened = 0, refusedByPdfinfo = 0;
  for (const test::TCorpusFile& f : files) {
    if (!f.HasPeerInfo) continue;
    SCOPED_TRACE(f.Path.string());
    TEngine engine;
    int32_t r = engine.LoadFromFile(Utf8ToUtf16(f.Path.string()), Utf8ToUtf16(f.UserPassword));
    if (!f.PeerOpens) {
      ++refusedByPdfinfo;
      // pdfinfo could not open it. Where mutool reconstructs it (its reading lies beside), so do we;
      // otherwise neither do we, and we say why.
      if (!f.Beside(".mutool.txt").empty()) {
        EXPECT_EQ(r, 1);
      } else {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(engine.LastErrorCode, kErrorNotLoadable);
      }
      continue;
    }
    ASSERT_EQ(r, 1);
    ++opened;
    if (kKnownDifferences.count(f.Path.filename().string())) continue;
    EXPECT_EQ(std::to_string(engine.PageCount()), f.PeerPages);
    std::u16string version;
    engine.GetDocumentInfo(0, version);
    // "0.0" is pdfinfo's answer when the header is not at the start (junk before it).
    if (f.PeerVersion != "0.0") {
      EXPECT_EQ(Utf16ToUtf8(version), f.PeerVersion);
    }
  }
  EXPECT_GT(opened, 50);
  EXPECT_GE(refusedByPdfinfo, 3);
}

// The damaged files load with all their pages and text as mutool reconstructs
// them, those without any trailer included (cut short, or a cross-reference
// stream that startxref misses), and with their information dictionary.
TEST(CorpusLoad, DamagedFilesRecoverAllPagesAndText) {
  std::string shared = test::SharedDir();
  if (shared.empty()) GTEST_SKIP() << "the shared corpus is not here";
  const char* names[] = {"damaged_wrong_startxref",
                         "damaged_xref_table_removed",
                         "damaged_junk_before_header",
                         "damaged_offsets_shifted",
                         "damaged_truncated_before_trailer",
                         "damaged_truncated_60_percent",
                         "damaged_xref_stream_startxref_past_eof"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string base = shared + "/corpus/damaged/" + name;
    TEngine engine;
    ASSERT_EQ(engine.LoadFromFile(Utf8ToUtf16(base + ".pdf"), u""), 1);
    EXPECT_EQ(engine.PageCount(), 3);
    std::string ours;
    for (int p = 1; p <= engine.PageCount(); ++p) {
      std::u16string t;
      engine.SelectPage(p);
      engine.GetPageText(0, t);
      ours += Utf16ToUtf8(t) + "\n";
    }
    int nOurs, nPeer;
    // 0.95: mutool's reading of the shifted-offsets file garbles its accented and Cyrillic words.
    EXPECT_GE(test::WordOverlapF1(ours, test::ReadFileText(base + ".mutool.txt"), nOurs, nPeer), 0.95);
    std::u16string title;
    engine.GetDocumentInfo(2, title);
    EXPECT_EQ(Utf16ToUtf8(title), "Structure base document (revision 1)");
  }
}

}  // namespace
}  // namespace pagelore
