// Encrypted corpus files open with their user and with their owner password,
// and decrypt to exactly the content of the unencrypted file they were made from.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "pages/page_tree.h"
#include "platform/unicode.h"
#include "support/corpus.h"

namespace pagelore {
namespace {

// The decoded content streams of every page, one string per page.
std::vector<std::string> PageContents(TEngine& engine) {
  std::vector<std::string> pages;
  for (int32_t p = 1; p <= engine.PageCount(); ++p) {
    engine.SelectPage(p);
    std::string content;
    for (TPDFStream* s : engine.CurrentPageTree()->ContentStreams) content += s->DecodeStream();
    pages.push_back(content);
  }
  return pages;
}

TEST(EncryptedCorpus, BothPasswordsOpenToTheTwinsContent) {
  const auto& corpus = test::CorpusFiles();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is not here";
  std::vector<std::string> twin;
  for (const auto& f : corpus)
    if (f.Path.filename() == "plain_with_metadata_gs.pdf") {
      TEngine e;
      ASSERT_EQ(e.LoadFromFile(Utf8ToUtf16(f.Path.string()), u""), 1);
      twin = PageContents(e);
    }
  ASSERT_FALSE(twin.empty());
  int checked = 0;
  for (const auto& f : corpus) {
    if (!f.Encrypted) continue;
    SCOPED_TRACE(f.Path.string());
    bool ownTwin = f.Path.parent_path().filename() == "encrypted";
    for (const std::string& password : {f.UserPassword, f.OwnerPassword}) {
      SCOPED_TRACE(password.empty() ? "empty password" : "a password");
      TEngine e;
      ASSERT_EQ(e.LoadFromFile(Utf8ToUtf16(f.Path.string()), Utf8ToUtf16(password)), 1);
      EXPECT_EQ(std::to_string(e.PageCount()), f.PeerPages);
      if (ownTwin) {
        EXPECT_EQ(PageContents(e), twin);
      }
    }
    // A wrong password: 0, error 404, and the blank document stays current.
    TEngine e;
    TPDFDocument* blank = e.CurrentDocument();
    EXPECT_EQ(e.LoadFromFile(Utf8ToUtf16(f.Path.string()), u"not the password"), 0);
    EXPECT_EQ(e.LastErrorCode, kErrorPassword);
    EXPECT_EQ(e.CurrentDocument(), blank);
    ++checked;
  }
  EXPECT_GE(checked, 14);
}

}  // namespace
}  // namespace pagelore
