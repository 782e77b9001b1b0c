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
  int opened = 0, refused = 0;
  for (const test::TCorpusFile& f : files) {
    if (!f.HasPeerInfo) continue;
    SCOPED_TRACE(f.Path.string());
    TEngine engine;
    int32_t r = engine.LoadFromFile(Utf8ToUtf16(f.Path.string()), Utf8ToUtf16(f.UserPassword));
    if (!f.PeerOpens) {
      // pdfinfo could not open it: neither do we, and we say why.
      EXPECT_EQ(r, 0);
      EXPECT_EQ(engine.LastErrorCode, kErrorNotLoadable);
      ++refused;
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
  EXPECT_GE(refused, 3);
}

TEST(CorpusLoad, DamagedFilesWithATrailerRecoverAllPages) {
  std::string shared = test::SharedDir();
  if (shared.empty()) GTEST_SKIP() << "the shared corpus is not here";
  const char* recovered[] = {"damaged_wrong_startxref.pdf", "damaged_xref_table_removed.pdf",
                             "damaged_junk_before_header.pdf", "damaged_offsets_shifted.pdf"};
  for (const char* name : recovered) {
    SCOPED_TRACE(name);
    TEngine engine;
    ASSERT_EQ(engine.LoadFromFile(Utf8ToUtf16(shared + "/corpus/damaged/" + name), u""), 1);
    EXPECT_EQ(engine.PageCount(), 3);
  }
  const char* refused[] = {"damaged_truncated_before_trailer.pdf", "damaged_truncated_60_percent.pdf",
                           "damaged_xref_stream_startxref_past_eof.pdf"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    TEngine engine;
    EXPECT_EQ(engine.LoadFromFile(Utf8ToUtf16(shared + "/corpus/damaged/" + name), u""), 0);
    EXPECT_EQ(engine.LastErrorCode, kErrorNotLoadable);
  }
}

}  // namespace
}  // namespace pagelore
