// The exported interface called from several threads at once, as a host that
// does not serialise its calls would: every answer must be the one a single
// thread gets, and the process must stay sound (run under AddressSanitizer
// and ThreadSanitizer by scripts/test.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PageloreLib.h"
#include "engine/engine.h"
#include "platform/unicode.h"
#include "threads/thread_documents.h"

namespace pagelore {
namespace {

constexpr int kReaders = 4;

using TAnswer = std::optional<std::u16string>;

// Takes a returned block: its text, or none for nil; the block is released.
TAnswer Take(char16_t* P) {
  if (!P) return std::nullopt;
  std::u16string text(P);
  FreePWideChar(P);
  return text;
}

// One request of a host: a page in a mode, an information kind, or the listing.
struct TRequest {
  enum TKind { Page, Info, Bookmarks } Kind;
  int32_t A = 0, B = 0;
  TAnswer Ask() const {
    switch (Kind) {
      case Page: return Take(GetPDFPageText(A, B));
      case Info: return Take(GetPDFInfo(A));
      default: return Take(ExportBookmark());
    }
  }
};

struct TOpenDocument {
  std::u16string Path, Password;
  std::vector<TRequest> Requests;
  std::vector<TAnswer> Expected;  // answered by one thread alone
  bool Begin() const { return BeginPDFFile(Path.c_str(), Password.c_str()) == 1; }
};

TOpenDocument Prepare(const test::TThreadDocument& Doc) {
  TOpenDocument d{Utf8ToUtf16(Doc.Path), Utf8ToUtf16(Doc.Password), {}, {}};
  TEngine counter;
  counter.LoadFromFile(d.Path, d.Password);
  for (int32_t kind = 0; kind <= 8; ++kind) d.Requests.push_back({TRequest::Info, kind});
  d.Requests.push_back({TRequest::Bookmarks});
  // Every page request selects its page inside the call, so no answer may
  // depend on what other threads asked before.
  for (int32_t page = 1; page <= counter.PageCount(); ++page)
    for (int32_t mode : {0, 2, 3, 5, 7, 8}) d.Requests.push_back({TRequest::Page, page, mode});
  EXPECT_TRUE(d.Begin()) << Doc.Name;
  for (const TRequest& r : d.Requests) d.Expected.push_back(r.Ask());
  EndPDFFile();
  return d;
}

// Runs Fn(t) for t = 0 .. Count - 1 on threads that start together.
template <typename TFn>
void OnThreads(int Count, TFn Fn) {
  std::latch start(Count);
  std::vector<std::thread> threads;
  for (int t = 0; t < Count; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      Fn(t);
    });
  for (auto& th : threads) th.join();
}

TEST(ExportsThreadsTest, ReadersOfOneOpenDocumentGetTheSingleThreadedAnswers) {
  test::TThreadDocuments docs;
  for (const test::TThreadDocument& doc : docs.All()) {
    TOpenDocument d = Prepare(doc);
    ASSERT_TRUE(d.Begin()) << doc.Name;
    std::atomic<int> wrong{0};
    const size_t n = d.Requests.size();
    OnThreads(kReaders, [&](int t) {
      // Each reader starts elsewhere in the list, so different pages and
      // modes run at the same time.
      for (size_t k = 0; k < n; ++k) {
        size_t i = (k + size_t(t) * n / kReaders) % n;
        if (d.Requests[i].Ask() != d.Expected[i]) ++wrong;
      }
    });
    EXPECT_EQ(wrong.load(), 0) << doc.Name;
    EndPDFFile();
  }
}

TEST(ExportsThreadsTest, ReopeningWhileOthersReadGivesNilOrTheRightAnswer) {
  test::TThreadDocuments docs;
  TOpenDocument d = Prepare(docs.All().front());
  constexpr int kRounds = 20;
  std::atomic<int> wrong{0}, answered{0};
  std::atomic<bool> done{false};
  OnThreads(kReaders + 1, [&](int t) {
    if (t == kReaders) {
      // The opener releases and reloads the engine the readers are using,
      // each time once a reader has had an answer from it (or after 2 s).
      for (int round = 0; round < kRounds; ++round) {
        int before = answered;
        if (!d.Begin()) ++wrong;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (answered == before && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        EndPDFFile();
      }
      done = true;
      return;
    }
    for (size_t k = 0; !done; ++k) {
      size_t i = (k + size_t(t)) % d.Requests.size();
      TAnswer a = d.Requests[i].Ask();
      if (!a) continue;
      ++answered;
      if (a != d.Expected[i]) ++wrong;
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(answered.load(), kRounds);
}

TEST(ExportsThreadsTest, BlocksAreReleasedFromAnyThread) {
  test::TThreadDocuments docs;
  TOpenDocument d = Prepare(docs.All().front());
  ASSERT_TRUE(d.Begin());
  // The requests after the nine kinds and the listing: page 1 in mode 0 comes first.
  const size_t firstPage = 10;
  ASSERT_EQ(d.Requests[firstPage].Kind, TRequest::Page);
  std::vector<char16_t*> blocks;
  for (int i = 0; i < 64; ++i) blocks.push_back(GetPDFPageText(1, 0));
  EndPDFFile();
  // Blocks outlive the engine and go back through FreePWideChar on other threads.
  OnThreads(kReaders, [&](int t) {
    for (size_t i = size_t(t); i < blocks.size(); i += kReaders) {
      EXPECT_EQ(std::u16string(blocks[i]), d.Expected[firstPage].value());
      FreePWideChar(blocks[i]);
    }
  });
}

}  // namespace
}  // namespace pagelore
