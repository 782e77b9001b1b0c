// Engines on different threads share only the process-wide tables (standard
// fonts, glyph names, encodings, predefined CMaps, CID-to-Unicode tables).
// Two threads read the same documents through engines of their own, starting
// together while those tables are still unloaded, and every answer must be the
// one a single thread gets. Run under ThreadSanitizer by scripts/test.sh.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "exports/bookmark_tree.h"
#include "platform/unicode.h"
#include "threads/thread_documents.h"

namespace pagelore {
namespace {

// Everything an engine tells about one document, in a fixed order.
std::vector<std::u16string> Answers(const test::TThreadDocument& Doc) {
  TEngine engine;
  std::vector<std::u16string> out;
  std::u16string path = Utf8ToUtf16(Doc.Path), password = Utf8ToUtf16(Doc.Password);
  out.push_back(engine.LoadFromFile(path, password) == 1 ? u"loaded" : u"not loaded");
  int32_t pages = engine.PageCount();
  out.push_back(Utf8ToUtf16(std::to_string(pages)));
  for (int32_t kind = 0; kind <= 8; ++kind) {
    engine.GetDocumentInfo(kind, out.emplace_back());
  }
  TBookmarkTree(engine).BuildListing(out.emplace_back());
  for (int32_t page = 1; page <= pages; ++page)
    for (int32_t mode : {0, 2, 3, 4, 5, 6, 7, 8}) {
      engine.SelectPage(page);
      engine.GetPageText(mode, out.emplace_back());
    }
  return out;
}

size_t Order(int Thread, size_t K, size_t Count) {
  return Thread == 0 || K == 0 ? K : Count - K;
}

TEST(EngineThreadsTest, TwoEnginesOnTwoThreadsAnswerAsOne) {
  test::TThreadDocuments docs;
  const auto& all = docs.All();
  std::vector<std::vector<std::u16string>> got[2];
  std::latch start(2);
  auto run = [&](int t) {
    start.arrive_and_wait();
    // Both begin with the document that loads every table, so their first
    // uses meet; then they take the others in opposite orders.
    for (size_t k = 0; k < all.size(); ++k) got[t].push_back(Answers(all[Order(t, k, all.size())]));
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  for (size_t k = 0; k < all.size(); ++k) {
    const test::TThreadDocument& doc = all[Order(1, k, all.size())];
    std::vector<std::u16string> expected = Answers(doc);
    ASSERT_GT(expected.size(), 12u) << doc.Name;
    EXPECT_EQ(expected[0], u"loaded") << doc.Name;
    EXPECT_EQ(got[1][k], expected) << doc.Name << " (second thread)";
    EXPECT_EQ(got[0][Order(1, k, all.size())], expected) << doc.Name << " (first thread)";
  }
}

}  // namespace
}  // namespace pagelore
