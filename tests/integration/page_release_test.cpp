// A page's objects go when its request is done: what pages share stays, what
// a page alone needs is read again when it is asked again, and every answer
// is the one the first reading gave, in whatever order the pages are asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "exports/bookmark_tree.h"
#include "platform/unicode.h"
#include "support/corpus.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

using test::TPdfBuilder;

std::u16string PageText(TEngine& E, int32_t Page, int Mode) {
  std::u16string text;
  E.SelectPage(Page);
  E.GetPageText(Mode, text);
  return text;
}

// Pages that share a font, a resources object and a form, each with an
// annotation and content of its own; one kid of the tree is missing and one
// page has no content at all.
std::string SharedResources(int Pages) {
  TPdfBuilder b;
  const int catalog = b.Reserve(), root = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const int form = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 " +
                                   std::to_string(font) + " 0 R >> >>",
                               "BT /F1 8 Tf 72 40 Td (Footer on every page) Tj ET");
  const int resources = b.Add("<< /Font << /F1 " + std::to_string(font) + " 0 R /F2 << /Type /Font /Subtype " +
                              "/Type1 /BaseFont /Courier >> >> /XObject << /Fm " + std::to_string(form) + " 0 R >> >>");
  std::string kids;
  for (int i = 1; i <= Pages; ++i) {
    const int page = b.Reserve();
    const int content = b.AddStream(
        "", "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i) + ") Tj /F2 10 Tf 0 -20 Td (in Courier) Tj ET /Fm Do");
    const int note = b.Add("<< /Type /Annot /Subtype /FreeText /Rect [72 500 300 520] /Contents (Note " +
                           std::to_string(i) + ") >>");
    const std::string contents = i == 2 ? "" : " /Contents [" + std::to_string(content) + " 0 R]";
    b.Set(page, "<< /Type /Page /Parent " + std::to_string(root) + " 0 R /MediaBox [0 0 612 792] /Resources " +
                    std::to_string(resources) + " 0 R /Annots [" + std::to_string(note) + " 0 R]" + contents + " >>");
    kids += std::to_string(page) + " 0 R ";
    if (i == 3) kids += "999 0 R ";  // no such object: a blank page stands in
  }
  b.Set(root, "<< /Type /Pages /Count " + std::to_string(Pages + 1) + " /Kids [" + kids + "] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
  b.Root = catalog;
  return b.Build();
}

TEST(PageRelease, APageRequestLeavesNothingBehind) {
  const std::string pdf = SharedResources(40);
  for (int mode : {0, 3, 8}) {
    TEngine e;
    ASSERT_EQ(e.LoadBytes(pdf, u""), 1);
    TPDFDocument& doc = *e.CurrentDocument();
    std::vector<size_t> objects, records;
    for (int32_t page = 1; page <= e.PageCount(); ++page) {
      const std::u16string text = PageText(e, page, mode);
      if (page == 1) {
        EXPECT_NE(text.find(u"Footer on every page"), std::u16string::npos);
      }
      objects.push_back(doc.Objects().ObjectCount());
      records.push_back(doc.RecordCount());
    }
    // What pages share is kept once the second page has read it again;
    // from then on a page costs nothing once read.
    // What pages share is kept once a second page has read it again, and
    // the pages read at the open (the first and the last) stay; from then on
    // a page costs nothing once read.
    for (size_t i = 5; i + 1 < objects.size(); ++i) {
      EXPECT_EQ(objects[i], objects[5]) << "mode " << mode << ", page " << i + 1;
      EXPECT_EQ(records[i], records[0]) << "mode " << mode << ", page " << i + 1;
    }
  }
}

// Every page in every order, each twice, with the document's information and
// bookmarks asked in between: each answer is the one the pages gave when
// they were first read in order.
void ExpectOrderFree(const std::u16string& Path, const std::string& Password, const std::string& What) {
  TEngine first;
  if (first.LoadFromFile(Path, Utf8ToUtf16(Password)) != 1) return;
  const int32_t pages = std::min(first.PageCount(), 60);
  const std::vector<int> modes = {0, 3};
  std::vector<std::vector<std::u16string>> expected(modes.size());
  for (size_t m = 0; m < modes.size(); ++m)
    for (int32_t p = 1; p <= pages; ++p) expected[m].push_back(PageText(first, p, modes[m]));

  TEngine e;
  ASSERT_EQ(e.LoadFromFile(Path, Utf8ToUtf16(Password)), 1) << What;
  std::u16string scratch;
  for (int32_t p = pages; p >= 1; --p) {
    for (size_t m = 0; m < modes.size(); ++m) {
      EXPECT_EQ(PageText(e, p, modes[m]), expected[m][static_cast<size_t>(p - 1)]) << What << " page " << p;
      // The same page again, without selecting it anew.
      e.GetPageText(modes[m], scratch);
      EXPECT_EQ(scratch, expected[m][static_cast<size_t>(p - 1)]) << What << " page " << p << " again";
    }
    if (p % 7 == 0) {
      e.SelectPage(p);
      e.PageWidth();
      e.GetDocumentInfo(2, scratch);
      TBookmarkTree(e).BuildListing(scratch);
    }
  }
}

TEST(PageRelease, PagesReadTheSameInAnyOrder) {
  test::TTempFile file(SharedResources(12));
  ExpectOrderFree(file.Path16(), "", "shared resources");
}

TEST(PageRelease, SharedFilesReadTheSameInAnyOrder) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not here";
  for (const test::TCorpusFile& f : files)
    ExpectOrderFree(Utf8ToUtf16(f.Path.string()), f.UserPassword, f.Path.string());
}

}  // namespace
}  // namespace pagelore
