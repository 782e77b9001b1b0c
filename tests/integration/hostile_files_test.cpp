// Hostile and damaged files through the engine: what they cost is bounded,
// what was lost is said, and what can be read still is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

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

}  // namespace
}  // namespace pagelore
