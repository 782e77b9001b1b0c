// The bookmark listing through ExportBookmark, on built files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageloreLib.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

using test::TPdfBuilder;

// Page k of SimpleDocument is object 4 + 2 (k - 1).
std::string PageRef(int k) {
  return std::to_string(4 + 2 * (k - 1)) + " 0 R";
}

struct TItem {
  std::string Title;  // the bytes inside the parentheses of /Title
  int Parent;         // index of the parent item, -1 for top level
  std::string Dest;   // the entries that say where it goes (/Dest ..., /A ...)
};

// A document of Pages pages whose outline holds Items (parents before children).
std::string OutlineDocument(int Pages, const std::vector<TItem>& Items, const std::string& CatalogExtra = "") {
  std::vector<std::string> contents(Pages, "BT ET");
  TPdfBuilder b = test::SimpleDocument(contents, "/Outlines " + std::to_string(1000) + " 0 R " + CatalogExtra);
  int root = 1000;
  auto num = [&](int i) { return 1001 + i; };
  std::vector<std::vector<int>> children(Items.size() + 1);  // last slot: the root
  for (size_t i = 0; i < Items.size(); ++i)
    children[Items[i].Parent < 0 ? Items.size() : static_cast<size_t>(Items[i].Parent)].push_back(static_cast<int>(i));
  auto links = [&](const std::vector<int>& kids) {
    if (kids.empty()) return std::string();
    return "/First " + std::to_string(num(kids.front())) + " 0 R /Last " + std::to_string(num(kids.back())) +
           " 0 R /Count " + std::to_string(kids.size()) + " ";
  };
  b.Set(root, "<< /Type /Outlines " + links(children[Items.size()]) + ">>");
  for (size_t i = 0; i < Items.size(); ++i) {
    const TItem& it = Items[i];
    const std::vector<int>& sibs = children[it.Parent < 0 ? Items.size() : static_cast<size_t>(it.Parent)];
    size_t pos = std::find(sibs.begin(), sibs.end(), static_cast<int>(i)) - sibs.begin();
    std::string body =
        "<< /Title (" + it.Title + ") /Parent " + std::to_string(it.Parent < 0 ? root : num(it.Parent)) + " 0 R ";
    if (pos + 1 < sibs.size()) body += "/Next " + std::to_string(num(sibs[pos + 1])) + " 0 R ";
    if (pos > 0) body += "/Prev " + std::to_string(num(sibs[pos - 1])) + " 0 R ";
    body += links(children[i]) + it.Dest + " >>";
    b.Set(num(static_cast<int>(i)), body);
  }
  return b.Build();
}

std::u16string Listing(const std::string& pdf) {
  test::TTempFile f(pdf);
  EXPECT_EQ(BeginPDFFile(f.Path16().c_str(), u""), 1);
  char16_t* p = ExportBookmark();
  std::u16string s = p ? std::u16string(p) : std::u16string(u"<nil>");
  FreePWideChar(p);
  EndPDFFile();
  return s;
}

const std::u16string kHeader = u"[Ovrix LeafBinder BookMark File]\r\n";

TEST(BookmarkListing, NoOutline) {
  EXPECT_EQ(Listing(test::SimpleDocument({"BT ET"}).Build()), kHeader);
}

TEST(BookmarkListing, OrderDepthAndTitles) {
  std::string d1 = "/Dest [" + PageRef(1) + " /Fit]";
  std::vector<TItem> items = {
      {"Item 1", -1, d1},
      {"Item 2", -1, "/Dest [" + PageRef(10) + " /XYZ 0 792 0]"},
      {"Child 1", 1, "/Dest [" + PageRef(100) + " /Fit]"},
      {"Child 2", 1, d1},
      {"Grandchild", 3, d1},
      {"Deep", 4, d1},
      {"Item 3", -1, d1},
      {"two\\r\\nlines", -1, d1},
      {"lone\\rcr", -1, d1},
      {"lone\\nlf", -1, d1},
      {"", -1, ""},
  };
  std::u16string expect = kHeader +
                          u"Page:01 Item 1\r\nPage:10 Item 2\r\nPage:100   Child 1\r\nPage:01   Child 2\r\n"
                          u"Page:01     Grandchild\r\nPage:01       Deep\r\nPage:01 Item 3\r\nPage:01 two||lines\r\n"
                          u"Page:01 lonecr\r\nPage:01 lone||lf\r\nPage:00 \r\n";
  EXPECT_EQ(Listing(OutlineDocument(100, items)), expect);
}

TEST(BookmarkListing, DestinationForms) {
  std::string tree = "/Names << /Dests 2000 0 R >> /Dests << /chapter1 [" + PageRef(3) + " /Fit] /viaDict << /D [" +
                     PageRef(2) + " /Fit] >> >>";
  std::vector<TItem> items = {
      {"ref", -1, "/Dest [" + PageRef(2) + " /XYZ 0 792 0]"},
      {"index", -1, "/Dest [1 /Fit]"},
      {"beyond", -1, "/Dest [7 /Fit]"},
      {"named in Dests", -1, "/Dest /chapter1"},
      {"dictionary with D", -1, "/Dest /viaDict"},
      {"action", -1, "/A << /S /GoTo /D (chapter1) >>"},
      {"dest without page, then action", -1, "/Dest /nowhere /A << /S /GoTo /D [" + PageRef(2) + " /Fit] >>"},
      {"name tree", -1, "/Dest (deep)"},
      {"duplicate key", -1, "/Dest (twice)"},
  };
  std::string pdf = OutlineDocument(3, items, tree);
  // Two-level name tree: root 2000 -> kids 2001 (a..c) and 2002 (d..z).
  std::string extra =
      "2000 0 obj\n<< /Kids [2001 0 R 2002 0 R] >>\nendobj\n"
      "2001 0 obj\n<< /Limits [(a) (c)] /Names [(b) [" +
      PageRef(1) +
      " /Fit]] >>\nendobj\n"
      "2002 0 obj\n<< /Limits [(d) (z)] /Names [(deep) [" +
      PageRef(3) + " /Fit] (twice) [" + PageRef(1) + " /Fit] (twice) [" + PageRef(2) + " /Fit]] >>\nendobj\n";
  // Objects after the table are found by the scan: append them and drop the table so the file is rebuilt.
  size_t xref = pdf.rfind("\nxref\n") + 1;
  pdf = pdf.substr(0, xref) + extra + "trailer\n<< /Size 3000 /Root 1 0 R >>\n%%EOF\n";
  std::u16string expect = kHeader +
                          u"Page:02 ref\r\nPage:02 index\r\nPage:08 beyond\r\nPage:03 named in Dests\r\n"
                          u"Page:02 dictionary with D\r\nPage:03 action\r\nPage:02 dest without page, then action\r\n"
                          u"Page:03 name tree\r\nPage:02 duplicate key\r\n";
  EXPECT_EQ(Listing(pdf), expect);
}

TEST(BookmarkListing, LoopingOutlineEnds) {
  std::vector<TItem> items = {{"A", -1, ""}, {"B", -1, ""}, {"C", 1, ""}};
  std::string pdf = OutlineDocument(1, items);
  // B's /Next goes back to A, and C's /First points at B (its own parent).
  size_t at = pdf.find("/Title (B)");
  pdf.insert(pdf.find(">>", at), "/Next 1001 0 R ");
  at = pdf.find("/Title (C)");
  pdf.insert(pdf.find(">>", at), "/First 1002 0 R ");
  size_t xref = pdf.rfind("\nxref\n") + 1;
  pdf = pdf.substr(0, xref) + "trailer\n<< /Size 3000 /Root 1 0 R >>\n%%EOF\n";
  std::u16string s = Listing(pdf);
  EXPECT_EQ(s, kHeader + u"Page:00 A\r\nPage:00 B\r\nPage:00   C\r\n");
}

// Items listed as siblings, in order, whose /Parent links form any graph:
// chains, loops, chains into loops, self-parents, chains past the depth limit.
// Each line's indentation must be the plain parent walk's count.
TEST(BookmarkListing, DepthFollowsParentLinksOfAnyShape) {
  const int kLimit = 256;
  struct {
    const char* name;
    std::vector<int> parent;  // parent item of each item, -1 for the outline root
  } cases[] = {
      {"chain", {}}, {"loop", {}}, {"tail into loop", {}}, {"self", {0, 0, 1}}, {"random", {}},
      {"chain listed from its far end", {}}, {"loop longer than twice the limit", {}},
  };
  for (int i = 0; i < 600; ++i) cases[0].parent.push_back(i - 1);  // a chain deeper than the limit
  for (int i = 0; i < 300; ++i) cases[1].parent.push_back((i + 1) % 300);  // a loop longer than the limit
  for (int i = 0; i < 40; ++i) cases[2].parent.push_back(i < 10 ? i + 1 : 10 + (i - 9) % 30);
  // Just long enough that the first walk runs twice the limit without reaching the root.
  for (int i = 0; i < 2 * kLimit + 2; ++i) cases[5].parent.push_back(i + 1 < 2 * kLimit + 2 ? i + 1 : -1);
  for (int i = 0; i < 1100; ++i) cases[6].parent.push_back((i + 1) % 1100);
  uint32_t seed = 7;
  for (int i = 0; i < 500; ++i) cases[4].parent.push_back(static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 520 - 20);
  for (auto& c : cases) {
    const int n = static_cast<int>(c.parent.size());
    std::vector<std::string> contents(1, "BT ET");
    TPdfBuilder b = test::SimpleDocument(contents, "/Outlines 1000 0 R ");
    b.Set(1000, "<< /Type /Outlines /First 1001 0 R >>");
    for (int i = 0; i < n; ++i) {
      int p = c.parent[static_cast<size_t>(i)] < 0 ? 1000 : 1001 + c.parent[static_cast<size_t>(i)];
      std::string next = i + 1 < n ? "/Next " + std::to_string(1002 + i) + " 0 R " : "";
      b.Set(1001 + i, "<< /Title (t) /Parent " + std::to_string(p) + " 0 R " + next + ">>");
    }
    std::u16string expected = kHeader;
    for (int i = 0; i < n; ++i) {
      std::vector<bool> seen(static_cast<size_t>(n), false);
      seen[static_cast<size_t>(i)] = true;
      int count = 0;
      for (int at = c.parent[static_cast<size_t>(i)]; at >= 0 && count < kLimit && !seen[static_cast<size_t>(at)];
           at = c.parent[static_cast<size_t>(at)]) {
        seen[static_cast<size_t>(at)] = true;
        ++count;
      }
      expected += u"Page:00 " + std::u16string(static_cast<size_t>(count) * 2, u' ') + u"t\r\n";
    }
    EXPECT_EQ(Listing(b.Build()), expected) << c.name;
  }
}

}  // namespace
}  // namespace pagelore
