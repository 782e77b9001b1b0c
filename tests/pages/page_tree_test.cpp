#include "pages/page_tree.h"

#include <gtest/gtest.h>

#include "structure/document.h"

namespace pagelore {
namespace {

// Page trees built in memory: every node and page is a new indirect object.
class PageTreeTest : public ::testing::Test {
 protected:
  TPDFDocument Doc;
  TPDFStructure& S = Doc.Objects();

  TPDFIndRef* Indirect(TPDFObject* o) {
    TPDFIndObj* r = Doc.AddIndirect(o);
    return S.CreateIndRef(r->ObjNum, r->GenNum);
  }
  TPDFDictionary* Dict(std::initializer_list<std::pair<const char*, TPDFObject*>> entries) {
    TPDFDictionary* d = S.CreateDictionary();
    for (auto& [k, v] : entries) d->SetValue(k, v);
    return d;
  }
  TPDFDictionary* Page(const char* mark, bool typed = true) {
    TPDFDictionary* d = Dict({{"Mark", S.CreateName(mark)}});
    if (typed) d->SetValue("Type", S.GetName("Page"));
    return d;
  }
  TPDFArray* Kids(std::initializer_list<TPDFObject*> refs) {
    TPDFArray* a = S.CreateArray();
    for (TPDFObject* r : refs) a->Add(r);
    return a;
  }
  TPDFDictionary* Node(TPDFArray* kids, int count, bool typed = true, bool counted = true) {
    TPDFDictionary* d = Dict({{"Kids", kids}});
    if (typed) d->SetValue("Type", S.GetName("Pages"));
    if (counted) d->SetValue("Count", S.CreateNumeric(count));
    return d;
  }
  static std::string MarkOf(TPDFDictionary* page) {
    return page ? std::string(DictGetName(page, "Mark")) : std::string("<nil>");
  }
};

TEST_F(PageTreeTest, FlatTreeTakesTheFastPath) {
  TPDFDictionary* root = Node(Kids({Indirect(Page("a")), Indirect(Page("b")), Indirect(Page("c"))}), 3);
  TPDFPageTree tree(root);
  EXPECT_EQ(tree.PageCount(), 3);
  EXPECT_EQ(MarkOf(tree.FindPage(2)), "b");
  EXPECT_EQ(tree.CurrentParent, root);
  EXPECT_EQ(tree.FindPage(0), nullptr);
  EXPECT_EQ(tree.FindPage(4), nullptr);
}

TEST_F(PageTreeTest, WalkSkipsSubtreesByCount) {
  TPDFArray* first = S.CreateArray();
  for (char c = '1'; c <= '5'; ++c) first->Add(Indirect(Page(std::string(1, c).c_str())));
  TPDFArray* second = Kids({Indirect(Page("6")), Indirect(Page("7")), Indirect(Page("8"))});
  // The second node has no /Type: a node with /Kids is walked as a page-tree node.
  TPDFDictionary* n2 = Node(second, 3, /*typed=*/false);
  TPDFDictionary* root = Node(Kids({Indirect(Node(first, 5)), Indirect(n2)}), 8);
  TPDFPageTree tree(root);
  EXPECT_EQ(MarkOf(tree.FindPage(7)), "7");
  EXPECT_EQ(tree.CurrentParent, n2);
  EXPECT_EQ(MarkOf(tree.FindPage(1)), "1");
}

TEST_F(PageTreeTest, UntypedPagesAndUncountedNodes) {
  // A page without /Type is not counted; a node without /Count is skipped with its pages.
  TPDFDictionary* hidden = Node(Kids({Indirect(Page("h"))}), 0, true, /*counted=*/false);
  TPDFDictionary* root =
      Node(Kids({Indirect(Page("untyped", false)), Indirect(hidden), Indirect(Page("a")), Indirect(Page("b"))}), 2);
  TPDFPageTree tree(root);
  EXPECT_FALSE(tree.PagesCounted());
  EXPECT_EQ(MarkOf(tree.FindPage(1)), "a");
  EXPECT_EQ(MarkOf(tree.FindPage(2)), "b");
  EXPECT_EQ(tree.FindPage(3), nullptr);
}

// A /Count the tree cannot hold: the pages are counted by one walk over the
// nodes, each entered once, and only those pages exist.
TEST_F(PageTreeTest, ACountTheTreeCannotHoldIsCounted) {
  {
    TPDFDictionary* root = Node(Kids({Indirect(Page("a")), Indirect(Page("b"))}), 0);
    root->SetValue("Count", S.CreateNumeric(9999999999.0));
    TPDFPageTree tree(root, /*ObjectsInFile=*/6);
    EXPECT_TRUE(tree.PagesCounted());
    EXPECT_EQ(tree.PageCount(), 2);
    EXPECT_EQ(MarkOf(tree.FindPage(2)), "b");
    EXPECT_EQ(tree.FindPage(3), nullptr);
    tree.SetCurrentPage(2);
    EXPECT_EQ(tree.CurrentPageNumber, 2);
  }
  {
    // /Count 6 fits the objects, but page 6 is not there: the walk counts a
    // node without /Count, a missing page (as a blank one) and a node that two
    // parents share (once), and passes over a loop back to the root.
    TPDFDictionary* shared = Node(Kids({Indirect(Page("s"))}), 1);
    TPDFIndRef* sharedRef = Indirect(shared);
    TPDFDictionary* uncounted = Node(Kids({Indirect(Page("u")), sharedRef}), 0, true, /*counted=*/false);
    TPDFArray* kids = Kids({Indirect(Page("a")), Indirect(uncounted), S.CreateIndRef(999, 0), sharedRef});
    TPDFDictionary* root = Node(kids, 6);
    kids->Add(Indirect(root));
    TPDFPageTree tree(root);
    EXPECT_TRUE(tree.PagesCounted());
    ASSERT_EQ(tree.PageCount(), 4);
    std::string marks;
    for (int n = 1; n <= 4; ++n) marks += MarkOf(tree.FindPage(n)) + ",";
    EXPECT_EQ(marks, "a,u,s,,");  // the blank page carries no mark
    EXPECT_EQ(DictGetType(tree.FindPage(4)), "Page");
  }
}

TEST_F(PageTreeTest, MissingKidsBecomeBlankPages) {
  TPDFArray* kids = Kids({Indirect(Page("a")), S.CreateIndRef(999, 0), Indirect(Page("b"))});
  TPDFDictionary* root = Node(kids, 3);  // the fast path meets no page: the walk runs
  TPDFPageTree tree(root);
  // The first walk replaces the missing entry but does not count it.
  EXPECT_EQ(MarkOf(tree.FindPage(2)), "b");
  TPDFDictionary* blank = As<TPDFDictionary>(ResolveOnce(kids->Items(1)));
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(DictGetType(blank), "Page");
  // Later walks meet it as a page.
  EXPECT_EQ(tree.FindPage(2), blank);
  tree.SetCurrentPage(2);
  EXPECT_EQ(tree.BoxWidth(), 612);
  EXPECT_EQ(tree.BoxHeight(), 792);
}

TEST_F(PageTreeTest, SelectionAppendsOneMarkedStream) {
  TPDFStream* content = S.CreateStream("BT ET", false);
  TPDFIndRef* contentRef = Indirect(content);
  TPDFDictionary* page = Page("a");
  page->SetValue("Contents", contentRef);
  TPDFDictionary* root = Node(Kids({Indirect(page), Indirect(Page("b"))}), 2);
  TPDFPageTree tree(root);  // selects page 1
  TPDFArray* contents = As<TPDFArray>(page->Get("Contents"));
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->Count(), 2);
  EXPECT_EQ(contents->Items(0), contentRef);
  TPDFStream* marked = As<TPDFStream>(ResolveOnce(contents->Items(1)));
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(DictGetName(marked->Dictionary, "LC"), "iMRB");
  ASSERT_EQ(tree.ContentStreams.size(), 2u);
  EXPECT_EQ(tree.ContentStreams[0], content);
  tree.SetCurrentPage(2);
  tree.SetCurrentPage(1);
  EXPECT_EQ(contents->Count(), 2);  // selecting again appends nothing
  EXPECT_EQ(tree.CurrentPageNumber, 1);
  tree.SetCurrentPage(7);  // out of range: the page stays
  EXPECT_EQ(tree.CurrentPageNumber, 1);
}

TEST_F(PageTreeTest, BoxesAndInheritance) {
  const int64_t box[4] = {10, 20, 110, 220};
  TPDFDictionary* root = Node(Kids({Indirect(Page("a"))}), 1);
  root->SetValue("MediaBox", S.CreateIntegerArray(box));
  TPDFIndRef* rootRef = Indirect(root);
  TPDFDictionary* page = As<TPDFDictionary>(ResolveOnce(As<TPDFArray>(root->Get("Kids"))->Items(0)));
  page->SetValue("Parent", rootRef);
  TPDFPageTree tree(root);
  EXPECT_EQ(tree.BoxWidth(), 100);
  EXPECT_EQ(tree.BoxHeight(), 200);
  TPDFDictionary* bare = Node(Kids({Indirect(Page("x"))}), 1);
  TPDFPageTree plain(bare);
  EXPECT_EQ(plain.BoxWidth(), 612);
  EXPECT_EQ(plain.BoxHeight(), 792);
}

TEST_F(PageTreeTest, CountsAndLoops) {
  TPDFDictionary* negative = Node(Kids({Indirect(Page("a"))}), -3);
  EXPECT_EQ(TPDFPageTree(negative).PageCount(), 0);
  // A node whose /Kids leads back to itself, and a /Parent chain that loops.
  TPDFDictionary* loop = Node(S.CreateArray(), 5);
  TPDFIndRef* loopRef = Indirect(loop);
  As<TPDFArray>(loop->Get("Kids"))->Add(loopRef);
  TPDFDictionary* page = Page("p");
  TPDFIndRef* pageRef = Indirect(page);
  page->SetValue("Parent", pageRef);
  As<TPDFArray>(loop->Get("Kids"))->Add(pageRef);
  TPDFDictionary* root = Node(Kids({loopRef}), 5);
  TPDFPageTree tree(root);
  EXPECT_EQ(MarkOf(tree.FindPage(1)), "p");
  EXPECT_EQ(tree.FindPage(3), nullptr);
  tree.SetCurrentPage(1);
  EXPECT_EQ(tree.BoxWidth(), 612);  // ends although /Parent loops
}

TEST_F(PageTreeTest, ResourcesAndPageNumbers) {
  TPDFDictionary* res = S.CreateDictionary();
  TPDFDictionary* p1 = Page("a");
  TPDFDictionary* p2 = Page("b");
  TPDFIndRef* r2 = Indirect(p2);
  TPDFDictionary* root = Node(Kids({Indirect(p1), r2}), 2);
  root->SetValue("Resources", res);
  TPDFPageTree tree(root);
  EXPECT_EQ(tree.GetResources(), res);  // one level inherited from the node
  tree.SetCurrentPage(2);
  EXPECT_EQ(tree.PageNumberOfRef(r2), 2);
  EXPECT_EQ(tree.PageRefOfNumber(1), As<TPDFArray>(root->Get("Kids"))->Items(0));
  EXPECT_EQ(tree.CurrentPageNumber, 2);
  p2->SetValue("Resources", S.CreateNumeric(3));
  TPDFDictionary* fresh = tree.GetResources();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(p2->Get("Resources"), fresh);  // a non-dictionary is replaced
}

}  // namespace
}  // namespace pagelore
