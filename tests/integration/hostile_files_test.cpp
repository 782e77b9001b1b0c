// Hostile and damaged files through the engine: what they cost is bounded,
// what was lost is said, and what can be read still is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "PageloreLib.h"
#include "engine/engine.h"
#include "platform/unicode.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

using test::SimpleDocument;
using test::TPdfBuilder;

// The text of page 1 in Mode of a document loaded from Bytes ("<refused>" when it does not load).
std::string PageText(const std::string& Bytes, int Mode = 0, int Page = 1) {
  TEngine e;
  if (e.LoadBytes(Bytes, u"") != 1) return "<refused>";
  std::u16string text;
  e.SelectPage(Page);
  e.GetPageText(Mode, text);
  return Utf16ToUtf8(text);
}

TEST(HostileFiles, AValueTooDeepIsNullWhereItStands) {
  const std::string deep = std::string(300, '[') + "1" + std::string(300, ']');
  const std::string deepDicts = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "<< /K ";
    s += "(a ] >> string)";
    for (int i = 0; i < 300; ++i) s += " >>";
    return s;
  }();
  for (const std::string& value : {deep, deepDicts}) {
    TPdfBuilder b = SimpleDocument({"BT /F1 12 Tf 72 700 Td (Still read) Tj ET"}, "/Unused " + value + " /Lang (en)");
    TEngine e;
    ASSERT_EQ(e.LoadBytes(b.Build(), u""), 1);
    TPDFDictionary* root = e.CurrentDocument()->GetRoot();
    // The value is kept down to the bound, null past it; the keys after it are read as ever.
    EXPECT_NE(root->Get("Unused"), nullptr);
    EXPECT_TRUE(Is<TPDFString>(root->Get("Lang")));
    std::u16string text;
    e.GetPageText(0, text);
    EXPECT_NE(text.find(u"Still read"), std::u16string::npos);
  }
}

// Integers chosen to overflow: the sanitizer build holds these to no undefined behaviour.
TEST(HostileFiles, ExtremeIntegersSaturate) {
  std::string pdf = SimpleDocument({"BT /F1 12 Tf 72 700 Td (Saturated) Tj ET"}).Build();
  const size_t at = pdf.rfind("startxref");
  ASSERT_NE(at, std::string::npos);
  for (const char* offset : {"-9223372036854775808", "9223372036854775807", "-1"}) {
    std::string bad = pdf.substr(0, at) + "startxref\n" + offset + "\n%%EOF\n";
    EXPECT_NE(PageText(bad).find("Saturated"), std::string::npos) << offset;
  }
  TPdfBuilder b = SimpleDocument({"BT /F1 12 Tf 72 700 Td (AB) Tj ET"});
  b.Set(3,
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
        "[9223372036854775807 /x /y 65 /B /C] >> >>");
  EXPECT_NE(PageText(b.Build()).find("BC"), std::string::npos);
}

// Real files of a few hundred bytes claim hundreds of millions of pages.
TEST(HostileFiles, APageCountTheFileCannotHold) {
  for (const char* count : {"9999999999", "213804087", "2"}) {
    TPdfBuilder b = SimpleDocument({"BT /F1 12 Tf 72 700 Td (Only page) Tj ET"});
    b.Set(2, std::string("<< /Type /Pages /Count ") + count + " /Kids [4 0 R] >>");
    TEngine e;
    ASSERT_EQ(e.LoadBytes(b.Build(), u""), 1) << count;
    EXPECT_EQ(e.PageCount(), 1) << count;
    EXPECT_EQ(e.Repairs(), std::vector<std::string>{"page count"}) << count;
    EXPECT_EQ(e.SelectPage(1), 1);
    EXPECT_EQ(e.SelectPage(2), 0);
    std::u16string text;
    e.SelectPage(1);
    e.GetPageText(8, text);
    EXPECT_NE(text.find(u"Only page"), std::u16string::npos) << count;
  }
}

// A stream that inflates far past the bound: decoding stops there and the
// text before it is kept, in both extractors, and the bound is settable.
TEST(HostileFiles, DecompressionBombsStopAtTheBound) {
  const std::string text = "BT /F1 12 Tf 72 700 Td (Before the bomb) Tj ET ";
  const std::string bomb = test::FlateBytes(text + std::string(size_t(64) << 20, ' ') + "BT (After) Tj ET");
  TPdfBuilder b = SimpleDocument({""});
  b.SetStream(5, "/Filter /FlateDecode", bomb);
  const std::string pdf = b.Build();
  for (size_t bound : {size_t(1) << 20, size_t(256) << 20}) {
    TEngine e;
    e.DecodeLimits.StreamBytes = bound;
    ASSERT_EQ(e.LoadBytes(pdf, u""), 1);
    for (int mode : {0, 3, 8}) {
      std::u16string out;
      e.SelectPage(1);
      e.GetPageText(mode, out);
      EXPECT_TRUE(e.PageFailure.empty()) << e.PageFailure;
      EXPECT_NE(out.find(u"Before the bomb"), std::u16string::npos) << mode;
      EXPECT_EQ(out.find(u"After") != std::u16string::npos, bound > (size_t(64) << 20)) << mode << " " << bound;
    }
  }
  // The page's streams together: the same bomb named twice is read once.
  TEngine e;
  e.DecodeLimits.PageContentBytes = size_t(1) << 20;
  b.Set(4,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents [5 0 R 5 0 R] >>");
  ASSERT_EQ(e.LoadBytes(b.Build(), u""), 1);
  std::u16string out;
  e.GetPageText(0, out);
  EXPECT_EQ(out.find(u"Before the bomb"), out.rfind(u"Before the bomb"));
}

// A file cut short: what survives is given and the repair is said; a file of
// which no page's content survives is refused.
TEST(HostileFiles, TruncatedFilesSayTheyWereRepaired) {
  TPdfBuilder b = SimpleDocument({"BT /F1 12 Tf 72 700 Td (First page) Tj ET", "BT (Second) Tj ET"});
  const std::string pdf = b.Build();
  {
    TEngine e;
    ASSERT_EQ(e.LoadBytes(pdf, u""), 1);
    EXPECT_TRUE(e.Repairs().empty());
  }
  // Cut after the first page's content: the second page is gone.
  const std::string cut = pdf.substr(0, static_cast<size_t>(b.OffsetOf(6)));
  TEngine e;
  ASSERT_EQ(e.LoadBytes(cut, u""), 1);
  EXPECT_EQ(e.Repairs(), std::vector<std::string>({"cross-reference table", "trailer"}));
  std::u16string text;
  e.GetPageText(0, text);
  EXPECT_NE(text.find(u"First page"), std::u16string::npos);
  // Cut inside the first content stream's object header: no page keeps any content.
  TEngine refused;
  EXPECT_EQ(refused.LoadBytes(pdf.substr(0, static_cast<size_t>(b.OffsetOf(5)) + 3), u""), 0);
  EXPECT_EQ(refused.LastErrorCode, kErrorNotLoadable);
  EXPECT_NE(refused.LoadFailureReason.find("damaged beyond repair"), std::string::npos);
}

// Another program cuts the file short or rewrites it with zeros while the
// document is open: a file read into memory gives its text as it was opened,
// a mapped one fails the request cleanly; neither takes the host down.
TEST(HostileFiles, AFileChangedWhileOpen) {
  const std::string pdf = SimpleDocument({"BT /F1 12 Tf 72 700 Td (As opened) Tj ET"}).Build();
  for (const bool mapped : {false, true}) {
    for (const bool cut : {true, false}) {
      test::TTempFile file(pdf);
      TEngine e;
      e.CopyFilesBelow = mapped ? 0 : kCopyFilesBelow;
      ASSERT_EQ(e.LoadFromFile(file.Path16(), u""), 1);
      if (cut) {
        ASSERT_EQ(truncate(file.Path().c_str(), 0), 0);
      } else {
        std::ofstream(file.Path(), std::ios::binary | std::ios::in) << std::string(pdf.size(), '\0');
      }
      std::u16string text;
      e.SelectPage(1);
      e.GetPageText(mapped ? 3 : 0, text);
      if (mapped) {
        EXPECT_EQ(e.PageFailure, kFileChangedFailure);
        EXPECT_TRUE(text.empty());
      } else {
        EXPECT_TRUE(e.PageFailure.empty());
        EXPECT_NE(text.find(u"As opened"), std::u16string::npos);
      }
    }
  }
}

// The same through the C interface, with a file large enough to be mapped.
TEST(HostileFiles, AHostSurvivesItsFileCutShort) {
  TPdfBuilder b = SimpleDocument({"BT /F1 12 Tf 72 700 Td (Large file) Tj ET"});
  b.Add("<< /Padding (" + std::string(size_t(kCopyFilesBelow) + 4096, 'p') + ") >>");
  test::TTempFile file(b.Build());
  ASSERT_EQ(BeginPDFFile(file.Path16().c_str(), u""), 1);
  ASSERT_EQ(truncate(file.Path().c_str(), 1000), 0);
  EXPECT_EQ(GetPDFPageText(1, 0), nullptr);
  EXPECT_EQ(GetPDFInfo(2), nullptr);
  EndPDFFile();
}

// Another thread cuts the file short and writes it back again and again
// while the host asks for its page: every request either fails cleanly or
// gives the text of the file as it was opened, and the host lives on.
TEST(HostileFiles, AHostSurvivesItsFileCutShortDuringRequests) {
  // The page's content lies past a padding larger than what is read whole,
  // so most cuts take it away.
  TPdfBuilder b;
  b.Add("<< /Padding (" + std::string(size_t(kCopyFilesBelow) + 4096, 'p') + ") >>");
  std::string content;
  for (int i = 0; i < 20000; ++i)
    content += "BT /F1 9 Tf 72 " + std::to_string(100 + i % 600) + " Td (Line " + std::to_string(i) + ") Tj ET\n";
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const int stream = b.AddStream("", content, /*Flate=*/true);
  const int pages = b.Reserve();
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 612 792] " +
                         "/Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> /Contents " +
                         std::to_string(stream) + " 0 R >>");
  b.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + std::to_string(page) + " 0 R] >>");
  b.Root = b.Add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  const std::string pdf = b.Build();
  test::TTempFile file(pdf);
  const int modes[] = {0, 3};
  std::u16string expected[2];
  int64_t took[2];  // microseconds, what a cut's moment is drawn from
  for (int m = 0; m < 2; ++m) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(BeginPDFFile(file.Path16().c_str(), u""), 1);
    char16_t* text = GetPDFPageText(1, modes[m]);
    ASSERT_NE(text, nullptr);
    expected[m] = text;
    FreePWideChar(text);
    EndPDFFile();
    took[m] = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  }
  ASSERT_NE(expected[0].find(u"Line 19999"), std::u16string::npos);

  // Each request is cut at a moment of its own: the cutter waits for it to
  // start, then cuts the file to a length of its own choosing.
  std::atomic<int> phase{0};  // 1: a request starts, 2: the file is cut, 3: write it back, 0: whole
  std::atomic<int> mode{0};
  std::atomic<bool> stop{false}, failed{false};
  std::thread cutter([&] {
    const int fd = open(file.Path().c_str(), O_WRONLY);
    std::mt19937 random(27);
    while (!stop.load()) {
      if (phase.load() != 1) {
        std::this_thread::yield();
        continue;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (took[mode.load()] + 1)));
      const bool cut = ftruncate(fd, static_cast<off_t>(random() % pdf.size())) == 0;
      phase = 2;
      while (phase.load() == 2 && !stop.load()) std::this_thread::yield();
      failed = !cut || pwrite(fd, pdf.data(), pdf.size(), 0) != static_cast<ssize_t>(pdf.size());
      phase = 0;
      if (failed) break;
    }
    close(fd);
  });
  int answered = 0, refused = 0;
  for (int round = 0; round < 60 && !failed; ++round) {
    mode = round % 2;
    phase = 1;
    // The load itself may meet the cut: a file it cannot read is refused.
    char16_t* text = BeginPDFFile(file.Path16().c_str(), u"") == 1 ? GetPDFPageText(1, modes[mode]) : nullptr;
    while (phase.load() == 1 && !failed) std::this_thread::yield();
    if (text) {
      ++answered;
      EXPECT_TRUE(text == expected[mode.load()]) << "mode " << modes[mode.load()] << " in round " << round;
      FreePWideChar(text);
    } else {
      ++refused;
    }
    EndPDFFile();
    phase = 3;
    while (phase.load() == 3) std::this_thread::yield();
  }
  stop = true;
  cutter.join();
  EXPECT_FALSE(failed) << "the file could not be cut and written back";
  EXPECT_GT(refused, 0);  // some cuts met the requests
  EXPECT_GT(answered, 0);
}

}  // namespace
}  // namespace pagelore
