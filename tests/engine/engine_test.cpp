#include "engine/engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/unicode.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

TEST(Engine, BlankDocumentHasOneLetterPage) {
  TEngine e;
  EXPECT_EQ(e.PageCount(), 1);
  EXPECT_EQ(e.PageWidth(), 612);
  EXPECT_EQ(e.PageHeight(), 792);
  EXPECT_EQ(e.SelectPage(1), 1);
  EXPECT_EQ(e.SelectPage(2), 0);
  EXPECT_EQ(e.LastErrorCode, 0);
  std::u16string t;
  e.GetDocumentInfo(0, t);
  EXPECT_EQ(t, u"1.4");
  e.GetDocumentInfo(6, t);
  EXPECT_EQ(t, kEngineBanner);
}

TEST(Engine, HandleRule) {
  TEngine e;
  size_t before = e.HandleCount();  // the blank document is registered
  TPDFStructure& s = e.CurrentDocument()->Objects();
  TPDFDictionary* d = s.CreateDictionary();
  int32_t h = e.RegisterObject(d);
  EXPECT_EQ(h, 0x58000000 + static_cast<int32_t>(before));
  EXPECT_EQ(e.RegisterObject(d), h);
  EXPECT_EQ(e.RegisterObject(nullptr), 0);
  EXPECT_EQ(e.ObjectOfHandle(h), d);
  EXPECT_EQ(e.DictionaryOfHandle(h), d);
  EXPECT_EQ(e.RefOfHandle(h), nullptr);
  EXPECT_EQ(e.ObjectOfHandle(0), nullptr);
  EXPECT_EQ(e.ObjectOfHandle(0x58000000 + static_cast<int32_t>(e.HandleCount())), nullptr);
  // Bits 29 and 31 play no part; bits 27, 28 and 30 must all be set.
  EXPECT_EQ(e.ObjectOfHandle(h | 0x20000000), d);
  EXPECT_EQ(e.ObjectOfHandle(static_cast<int32_t>(static_cast<uint32_t>(h) | 0x80000000u)), d);
  for (int32_t bit : {0x08000000, 0x10000000, 0x40000000}) EXPECT_EQ(e.ObjectOfHandle(h & ~bit), nullptr) << bit;
  // A document handle is not an object handle.
  EXPECT_EQ(e.ObjectOfHandle(0x58000000), nullptr);
  EXPECT_NE(e.DocumentOfHandle(0x58000000), nullptr);
}

TEST(Engine, FailedLoadsKeepTheBlankDocument) {
  TEngine e;
  TPDFDocument* blank = e.CurrentDocument();
  e.LastErrorCode = 7;
  EXPECT_EQ(e.LoadFromFile(u"/no/such/file.pdf", u""), 0);
  EXPECT_EQ(e.LastErrorCode, 7);  // a missing file leaves the code alone
  test::TTempFile junk("not a pdf");
  EXPECT_EQ(e.LoadFromFile(junk.Path16(), u""), 0);
  EXPECT_EQ(e.LastErrorCode, kErrorNotLoadable);
  EXPECT_EQ(e.CurrentDocument(), blank);
}

TEST(Engine, FilesTooLargeToHoldAreRefusedWithAReason) {
  const std::string pdf = test::SimpleDocument({"BT /F1 12 Tf 72 700 Td (Mapped) Tj ET"}).Build();
  test::TTempFile file(pdf);
  TEngine e;
  TPDFDocument* blank = e.CurrentDocument();
  e.MaxFileBytes = static_cast<int64_t>(pdf.size()) - 1;
  EXPECT_EQ(e.LoadFromFile(file.Path16(), u""), 0);
  EXPECT_EQ(e.LastErrorCode, kErrorNotLoadable);
  EXPECT_NE(e.LoadFailureReason.find(std::to_string(pdf.size()) + " bytes"), std::string::npos) << e.LoadFailureReason;
  EXPECT_EQ(e.CurrentDocument(), blank);

  e.MaxFileBytes = static_cast<int64_t>(pdf.size());
  ASSERT_EQ(e.LoadFromFile(file.Path16(), u""), 1);
  EXPECT_TRUE(e.LoadFailureReason.empty());
  std::u16string text;
  e.GetPageText(0, text);
  EXPECT_NE(text.find(u"Mapped"), std::u16string::npos);
}

// A pipe cannot be mapped and tells no size (a shell's <(command)): it is read
// to its end instead.
TEST(Engine, LoadsFromAPipe) {
  const std::string pdf = test::SimpleDocument({"BT /F1 12 Tf 72 700 Td (Piped) Tj ET"}).Build();
  ASSERT_LT(pdf.size(), 65536u);  // fits in the pipe's buffer: no writer thread needed
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], pdf.data(), pdf.size()), static_cast<ssize_t>(pdf.size()));
  close(fds[1]);
  TEngine e;
  EXPECT_EQ(e.LoadFromFile(Utf8ToUtf16("/dev/fd/" + std::to_string(fds[0])), u""), 1);
  close(fds[0]);
  std::u16string text;
  e.GetPageText(0, text);
  EXPECT_NE(text.find(u"Piped"), std::u16string::npos);
}

}  // namespace
}  // namespace pagelore
