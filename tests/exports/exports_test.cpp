// The entry points as a host calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PageloreLib.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

// Takes a returned block: its text up to the first zero unit, released afterwards.
struct TBlock {
  explicit TBlock(char16_t* p) : P(p) {}
  ~TBlock() { FreePWideChar(P); }
  std::u16string Text() const { return P ? std::u16string(P) : std::u16string(); }
  char16_t* P;
};

class ExportsTest : public ::testing::Test {
 protected:
  void TearDown() override { EndPDFFile(); }
};

TEST_F(ExportsTest, NoEngineGivesNil) {
  EndPDFFile();
  EXPECT_EQ(GetPDFPageText(1, 0), nullptr);
  EXPECT_EQ(GetPDFInfo(0), nullptr);
  EXPECT_EQ(ExportBookmark(), nullptr);
  EXPECT_EQ(EndPDFFile(), 1);
  EXPECT_EQ(EndPDFFile(), 1);
  FreePWideChar(nullptr);
}

TEST_F(ExportsTest, MissingFileLeavesTheBlankDocument) {
  EXPECT_EQ(BeginPDFFile(u"/no/such/file.pdf", nullptr), 0);
  TBlock version(GetPDFInfo(0));
  EXPECT_EQ(version.Text(), u"1.4");
  TBlock producer(GetPDFInfo(6)), creator(GetPDFInfo(5));
  EXPECT_FALSE(producer.Text().empty());
  EXPECT_EQ(producer.Text(), creator.Text());
  for (int kind : {7, 8}) {
    TBlock date(GetPDFInfo(kind));
    ASSERT_EQ(date.Text().size(), 23u) << kind;
    EXPECT_EQ(date.Text().substr(0, 2), u"D:");
  }
  // The blank page: empty text as a two-byte block, never nil.
  TBlock text(GetPDFPageText(1, 0));
  ASSERT_NE(text.P, nullptr);
  EXPECT_EQ(text.P[0], 0);
  TBlock listing(ExportBookmark());
  EXPECT_EQ(listing.Text(), u"[Ovrix LeafBinder BookMark File]\r\n");
}

TEST_F(ExportsTest, OutOfRangeModesAndKindsAreEmpty) {
  BeginPDFFile(nullptr, nullptr);
  for (int mode : {-1, 9, 1000}) {
    TBlock b(GetPDFPageText(1, mode));
    ASSERT_NE(b.P, nullptr);
    EXPECT_EQ(b.P[0], 0) << mode;
  }
  for (int kind : {-1, 9}) {
    TBlock b(GetPDFInfo(kind));
    ASSERT_NE(b.P, nullptr);
    EXPECT_EQ(b.P[0], 0) << kind;
  }
}

TEST_F(ExportsTest, DirectoryIsNotAFile) {
  EXPECT_EQ(BeginPDFFile(u"/tmp", nullptr), 0);
  TBlock version(GetPDFInfo(0));
  EXPECT_EQ(version.Text(), u"1.4");
}

TEST_F(ExportsTest, BeginTwiceReplacesTheEngineAndBlocksOutliveIt) {
  BeginPDFFile(nullptr, nullptr);
  char16_t* kept = GetPDFInfo(6);
  // A second begin without an end releases the first engine (the leak checker watches).
  BeginPDFFile(nullptr, nullptr);
  EndPDFFile();
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept[0], 0);
  FreePWideChar(kept);
}

TEST_F(ExportsTest, NotAPdfIsRefused) {
  test::TTempFile f("this is not a PDF file at all\n", ".txt");
  EXPECT_EQ(BeginPDFFile(f.Path16().c_str(), u""), 0);
  TBlock version(GetPDFInfo(0));
  EXPECT_EQ(version.Text(), u"1.4");
}

}  // namespace
}  // namespace pagelore

namespace pagelore {
namespace {

// A host loops over the pages by the count: each page gives its own text, and
// the count says where to stop (a page past it answers with the one before).
TEST(ExportsFiles, PageCountBoundsTheLoopOverPages) {
  EndPDFFile();
  EXPECT_EQ(GetPDFPageCount(), 0) << "no document";
  EXPECT_EQ(BeginPDFFile(u"/no/such/file.pdf", nullptr), 0);
  EXPECT_EQ(GetPDFPageCount(), 0) << "a failed open leaves no document of the host's";
  test::TTempFile three(
      test::SimpleDocument({"BT /F1 12 Tf (one) Tj ET", "BT /F1 12 Tf (two) Tj ET", "BT /F1 12 Tf (three) Tj ET"})
          .Build());
  test::TTempFile none(test::SimpleDocument({}).Build());
  ASSERT_EQ(BeginPDFFile(three.Path16().c_str(), nullptr), 1);
  const int32_t count = GetPDFPageCount();
  ASSERT_EQ(count, 3);
  const char16_t* want[] = {u"one", u"two", u"three"};
  for (int32_t page = 1; page <= count; ++page) {
    char16_t* text = GetPDFPageText(page, 0);
    EXPECT_EQ(std::u16string(text), want[page - 1]);
    FreePWideChar(text);
  }
  char16_t* past = GetPDFPageText(count + 1, 0);
  EXPECT_EQ(std::u16string(past), u"three") << "the page selected before";
  FreePWideChar(past);
  // A second open replaces the document, and with it the count.
  ASSERT_EQ(BeginPDFFile(none.Path16().c_str(), nullptr), 1);
  EXPECT_EQ(GetPDFPageCount(), 0);
  EndPDFFile();
  EXPECT_EQ(GetPDFPageCount(), 0);
}

TEST(ExportsFiles, NonAsciiFileNames) {
  std::string pdf = test::SimpleDocument({"BT ET"}).Build();
  test::TTempFile f(pdf, "-\xC3\xA9t\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC.pdf");  // "-été-日本.pdf"
  EXPECT_EQ(BeginPDFFile(f.Path16().c_str(), nullptr), 1);
  char16_t* v = GetPDFInfo(0);
  EXPECT_EQ(std::u16string(v), u"1.4");
  FreePWideChar(v);
  EndPDFFile();
}

}  // namespace
}  // namespace pagelore
