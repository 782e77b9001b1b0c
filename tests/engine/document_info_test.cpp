#include <gtest/gtest.h>

#include "engine/engine.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

// The information kinds of a built document whose /Info holds InfoBody.
struct TInfoDoc {
  TEngine Engine;
  explicit TInfoDoc(const std::string& InfoBody, const std::string& Header = "%PDF-1.4\n") {
    test::TPdfBuilder b = test::SimpleDocument({"BT ET"});
    b.Header = Header;
    b.Info = b.Add(InfoBody);
    EXPECT_EQ(Engine.LoadBytes(b.Build(), u""), 1);
  }
  std::u16string Kind(int k) {
    std::u16string t;
    Engine.GetDocumentInfo(k, t);
    return t;
  }
};

TEST(DocumentInfo, DateNormalisation) {
  struct {
    const char* entry;  // the /CreationDate value as written in the file, or null for none
    const char16_t* result;
    int code;
  } cases[] = {
      {"(D:20090315)", u"D:20090315000000-00'00'", 0},
      {"(D:2009)", u"D:20090101000000-00'00'", 0},
      {"(20090315143000+01'00')", u"D:20090315143000+01'00'", 0},
      {"(D:20090315143000Z)", u"D:20090315143000Z00'00'", 0},
      {"(D:200)", u"", 999},
      {nullptr, u"", 999},
      {"(D:20090315143000+01'00'junk)", u"", 999},
      {"/NotAString", u"", 999},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.entry ? c.entry : "no entry");
    TInfoDoc d(c.entry ? std::string("<< /CreationDate ") + c.entry + " >>" : "<< >>");
    EXPECT_EQ(d.Kind(7), c.result);
    EXPECT_EQ(d.Engine.LastErrorCode, c.code);
  }
}

TEST(DocumentInfo, KindsAndValueForms) {
  test::TPdfBuilder b = test::SimpleDocument({"BT ET"});
  int date = b.AddStream("", "D:20240102030405Z");
  b.Info = b.Add(
      "<< /Title <FEFF00480069> /Author (\\200x) /Subject 42 /Keywords /Name /Creator (c) /Producer (p) "
      "/ModDate " +
      std::to_string(date) + " 0 R >>");
  b.Header = "%PDF-1.7\n";
  TEngine e;
  ASSERT_EQ(e.LoadBytes(b.Build(), u""), 1);
  std::u16string t;
  const std::u16string expect[9] = {u"1.7", u"\u2022x", u"Hi", u"", u"", u"c", u"p", u"", u"D:20240102030405Z00'00'"};
  for (int k = 0; k <= 8; ++k) {
    e.GetDocumentInfo(k, t);
    EXPECT_EQ(t, expect[k]) << k;
  }
  for (int k : {-1, 9}) {
    e.GetDocumentInfo(k, t);
    EXPECT_EQ(t, u"");
    EXPECT_EQ(e.LastErrorCode, 0);
  }
}

TEST(DocumentInfo, VersionBytesAboveTildeAreReplaced) {
  // The header version is the run of digits and points; a document without /Info answers empty fields.
  test::TPdfBuilder b = test::SimpleDocument({"BT ET"});
  b.Header = "%PDF-2.0\n";
  TEngine e;
  ASSERT_EQ(e.LoadBytes(b.Build(), u""), 1);
  std::u16string t;
  e.GetDocumentInfo(0, t);
  EXPECT_EQ(t, u"2.0");
  e.GetDocumentInfo(2, t);
  EXPECT_EQ(t, u"");
  EXPECT_EQ(e.LastErrorCode, 0);
}

}  // namespace
}  // namespace pagelore
