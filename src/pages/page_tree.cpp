#include "pages/page_tree.h"

#include <cmath>

#include "structure/numbers.h"

namespace pagelore {

namespace {

// Page trees are shallow; anything deeper than this is treated as a loop.
constexpr int kMaxTreeDepth = 256;
// The marked stream is reused only while it stays small.
constexpr size_t kMarkedStreamLimit = 500000;

double NumberOr0(TPDFObject* o) {
  TPDFNumeric* n = As<TPDFNumeric>(o);
  return n ? n->Value : 0.0;
}

}  // namespace

std::unique_ptr<TDocumentExtension> MakePageTree(TPDFDocument& Doc, TPDFDictionary* Root) {
  return std::make_unique<TPDFPageTree>(Root, Doc.RecordCount());
}

TPDFPageTree::TPDFPageTree(TPDFDictionary* root, size_t ObjectsInFile) : Root(root) {
  if (!Root) return;
  Structure = Root->Owner;
  // Every page is an object of its own: a /Count above the objects of the
  // file is a lie (files of a few hundred bytes claim billions of pages), and
  // so is one whose last page is not there.
  TPDFNumeric* count = As<TPDFNumeric>(DictGet(Root, "Count", true));
  Declared_ = count ? count->Value : 0;
  if (Declared_ > static_cast<double>(ObjectsInFile)) CountLeaves();
  SetCurrentPage(1);
  if (!Counted_ && PageCount() > 0 && !FindPage(PageCount())) {
    CountLeaves();
    SetCurrentPage(1);
  }
}

int32_t TPDFPageTree::PageCount() const {
  if (!Root) return 0;
  if (Counted_) return static_cast<int32_t>(Leaves_.size());
  int32_t n = DictGetInteger(Root, "Count", 0);
  return n < 0 ? 0 : n;
}

void TPDFPageTree::CountLeaves() {
  Counted_ = true;
  Leaves_.clear();
  PageCache_.clear();
  KidsSeen_.clear();
  // Depth first in /Kids order, each node entered once: the walk costs what
  // the tree's objects hold, whatever the counts say.
  struct TAt {
    TPDFDictionary* Node;
    TPDFArray* Kids;
    int32_t Next;
  };
  std::unordered_set<const TPDFDictionary*> entered{Root};
  std::vector<TAt> stack;
  if (TPDFArray* kids = As<TPDFArray>(DictGet(Root, "Kids", true))) stack.push_back({Root, kids, 0});
  while (!stack.empty() && Leaves_.size() < static_cast<size_t>(INT32_MAX)) {
    TAt& at = stack.back();
    if (at.Next >= at.Kids->Count()) {
      stack.pop_back();
      continue;
    }
    const int32_t i = at.Next++;
    TPDFIndRef* ref = As<TPDFIndRef>(at.Kids->Items(i));
    if (!ref) continue;
    TPDFDictionary* d = As<TPDFDictionary>(ResolveRef(ref));
    if (!d) {
      // A missing object: a blank page, as the lookup makes it.
      CurrentParent = at.Node;
      if (TPDFIndRef* r = MakeIndirect(MakeReplacementPage())) at.Kids->ReplaceItem(i, r);
      Leaves_.push_back({at.Kids, i, at.Node});
      continue;
    }
    std::string_view t = DictGetType(d);
    if (t.empty() && d->Get("Kids")) t = "Pages";
    if (t == "Page") {
      Leaves_.push_back({at.Kids, i, at.Node});
    } else if (t == "Pages" && entered.insert(d).second) {
      if (TPDFArray* kids = As<TPDFArray>(DictGet(d, "Kids", true))) stack.push_back({d, kids, 0});
    }
  }
}

TPDFDictionary* TPDFPageTree::FindCountedPage(int32_t N) {
  if (N < 1 || static_cast<size_t>(N) > Leaves_.size()) return nullptr;
  const TLeaf& leaf = Leaves_[static_cast<size_t>(N - 1)];
  CurrentParent = leaf.Parent;
  FoundKids = leaf.Kids;
  FoundEntry = leaf.Kids->Items(leaf.Index);
  TPDFIndRef* ref = As<TPDFIndRef>(FoundEntry);
  FoundObjNum = ref ? ref->ObjNum : 0;
  FoundGenNum = ref ? ref->GenNum : 0;
  return As<TPDFDictionary>(ResolveOnce(FoundEntry));
}

TPDFIndRef* TPDFPageTree::MakeIndirect(TPDFObject* Obj) {
  return Structure ? Structure->MakeIndirect(Obj) : nullptr;
}

TPDFDictionary* TPDFPageTree::FindPage(int32_t N) {
  if (N < 1 || PageCount() < N) return nullptr;
  if (Counted_) return FindCountedPage(N);
  CurrentParent = Root;
  TPDFDictionary* result = nullptr;
  TPDFArray* K = As<TPDFArray>(DictGet(Root, "Kids", true));
  if (K) {
    Structure->Keep(K);
    bool done = false;
    if (K->Count() == PageCount()) {
      FoundKids = K;
      FoundEntry = K->Items(N - 1);
      TPDFIndRef* ref = As<TPDFIndRef>(FoundEntry);
      FoundObjNum = ref ? ref->ObjNum : 0;
      FoundGenNum = ref ? ref->GenNum : 0;
      TPDFDictionary* d = As<TPDFDictionary>(ResolveOnce(FoundEntry));
      if (d && DictGetType(d) == "Page") {
        result = d;
        done = true;
      }
    }
    if (!done) {
      int64_t c = 0;
      WalkVisited_.clear();
      WalkVisited_.insert(Root);
      result = WalkKids(K, N, c, 0);
      WalkVisited_.clear();
    }
  }
  // Only pages that exist are kept: asking for numbers a lying /Count
  // promises must not grow the cache.
  if (result) PageCache_[N] = result;
  return result;
}

TPDFDictionary* TPDFPageTree::WalkKids(TPDFArray* K, int32_t N, int64_t& C, int Depth) {
  if (Depth > kMaxTreeDepth) return nullptr;
  std::vector<TKid>& known = KidsSeen_[K];
  if (known.size() != static_cast<size_t>(K->Count())) known.assign(static_cast<size_t>(K->Count()), TKid{});
  for (int32_t i = 0; i < K->Count(); ++i) {
    TPDFIndRef* ref = As<TPDFIndRef>(K->Items(i));
    if (!ref) continue;
    FoundKids = K;
    FoundEntry = ref;
    FoundObjNum = ref->ObjNum;
    FoundGenNum = ref->GenNum;
    // A kid an earlier walk read: passed over as that walk did, without
    // reading it again, unless the page or node sought is there.
    if (TKid& kid = known[static_cast<size_t>(i)]; kid.Ref == ref) {
      if (kid.Kind == TKid::Other) continue;
      if (kid.Kind == TKid::Page && C + 1 != N) {
        ++C;
        continue;
      }
      if (kid.Kind == TKid::Pages) {
        if (WalkVisited_.count(kid.Node)) continue;
        if (N > C + kid.Count) {
          C += kid.Count;
          continue;
        }
      }
    }
    TPDFObject* o = ResolveRef(ref);
    if (TPDFDictionary* d = As<TPDFDictionary>(o)) {
      std::string_view t = DictGetType(d);
      if (t.empty() && d->Get("Kids")) t = "Pages";
      if (t == "Pages") {
        // Nodes stay for the lookups of other pages; pages go with their request.
        Structure->Keep(d);
        // A node met twice in one walk is a loop in the tree: pass over it.
        if (WalkVisited_.count(d)) continue;
        TPDFNumeric* count = As<TPDFNumeric>(DictGet(d, "Count", true));
        int64_t n = count ? count->AsInteger() : 0;
        known[static_cast<size_t>(i)] = {ref, TKid::Pages, d, n};
        if (N > C + n) {
          C += n;
          continue;
        }
        if (TPDFArray* kids = As<TPDFArray>(DictGet(d, "Kids", true))) {
          Structure->Keep(kids);
          WalkVisited_.insert(d);
          CurrentParent = d;
          return WalkKids(kids, N, C, Depth + 1);
        }
      } else if (t == "Page") {
        known[static_cast<size_t>(i)] = {ref, TKid::Page, nullptr, 0};
        if (C + 1 == N) return d;
        ++C;
      } else {
        known[static_cast<size_t>(i)] = {ref, TKid::Other, nullptr, 0};
      }
    } else {
      // A missing object: a blank page stands in for it from now on.
      TPDFDictionary* page = MakeReplacementPage();
      TPDFIndRef* r = MakeIndirect(page);
      if (r) {
        K->ReplaceItem(i, r);
        FoundEntry = r;
        FoundObjNum = r->ObjNum;
        FoundGenNum = r->GenNum;
      }
    }
  }
  return nullptr;
}

TPDFDictionary* TPDFPageTree::MakeReplacementPage() {
  TPDFStructure& s = *Structure;
  TPDFDictionary* page = s.CreateDictionary();
  page->SetValue("Type", s.GetName("Page"));
  if (CurrentParent && CurrentParent->IsIndirect)
    page->SetValue("Parent", s.CreateIndRef(CurrentParent->IndirectObjNum, CurrentParent->IndirectGenNum));
  page->SetValue("Resources", s.CreateDictionary());
  const int64_t box[4] = {0, 0, 612, 792};
  page->SetValue("MediaBox", s.CreateIntegerArray(box));
  page->SetValue("CropBox", s.CreateIntegerArray(box));
  page->SetValue("Rotate", s.CreateNumeric(0));
  return page;
}

TPDFStream* TPDFPageTree::MakeMarkedContentStream() {
  TPDFStream* st = Structure->CreateStream(std::string(), false);
  st->Dictionary->SetValue("LC", Structure->GetName("iMRB"));
  return st;
}

void TPDFPageTree::SetCurrentPage(int32_t N) {
  BoxCached_ = false;
  if (N < 1 || N > PageCount()) N = CurrentPageNumber;
  PageReady = false;
  TPDFDictionary* P = nullptr;
  auto cached = PageCache_.find(N);
  if (cached != PageCache_.end() && cached->second)
    P = cached->second;
  else
    P = FindPage(N);
  CurrentPage = P;
  PageFound_ = P != nullptr;
  if (!P) return;
  CurrentPageNumber = N;
  ContentStreams.clear();
  TPDFObject* C = P->Get("Contents");
  Annotations = As<TPDFArray>(DictGet(P, "Annots", true));
  if (!C) {
    TPDFIndRef* r = MakeIndirect(MakeMarkedContentStream());
    TPDFArray* a = Structure->CreateArray();
    if (r) a->Add(r);
    P->SetValue("Contents", a);
    C = a;
  }
  if (TPDFIndRef* ref = As<TPDFIndRef>(C)) {
    if (TPDFArray* a = As<TPDFArray>(ResolveRef(ref))) {
      C = a;
    } else {
      TPDFArray* wrap = Structure->CreateArray();
      wrap->Add(ref);
      P->SetValue("Contents", wrap);
      C = wrap;
    }
  }
  TPDFArray* A = As<TPDFArray>(C);
  if (!A) return;
  TPDFStream* last = As<TPDFStream>(ResolveOnce(A->Items(A->Count() - 1)));
  bool marked = last && DictGetName(last->Dictionary, "LC") == "iMRB" && last->RawData().size() <= kMarkedStreamLimit;
  if (!marked)
    if (TPDFIndRef* r = MakeIndirect(MakeMarkedContentStream())) A->Add(r);
  for (int32_t i = 0; i < A->Count(); ++i) {
    if (TPDFStream* s = As<TPDFStream>(ResolveOnce(A->Items(i)))) {
      ContentStreams.push_back(s);
      continue;
    }
    TPDFStream* empty = Structure->CreateStream(std::string(), false);
    if (TPDFIndRef* r = MakeIndirect(empty)) A->ReplaceItem(i, r);
    ContentStreams.push_back(empty);
  }
  CurrentStreamIndex = static_cast<int32_t>(ContentStreams.size());
  PageReady = true;
}

void TPDFPageTree::EnsureCurrentPage() {
  if (PageFound_ && !CurrentPage) SetCurrentPage(CurrentPageNumber);
}

void TPDFPageTree::ForgetDoomed(const TPDFStructure& Table) {
  // KidsSeen_ holds only /Kids arrays of nodes, which the walks keep.
  for (auto it = PageCache_.begin(); it != PageCache_.end();)
    it = Table.IsDoomed(it->second) ? PageCache_.erase(it) : std::next(it);
  bool doomed = Table.IsDoomed(CurrentPage) || Table.IsDoomed(CurrentParent) || Table.IsDoomed(FoundKids) ||
                Table.IsDoomed(FoundEntry) || Table.IsDoomed(Annotations);
  for (const TPDFStream* s : ContentStreams) doomed = doomed || Table.IsDoomed(s);
  if (!doomed) return;
  // Selected again from the number when it is next needed.
  CurrentPage = nullptr;
  CurrentParent = nullptr;
  FoundKids = nullptr;
  FoundEntry = nullptr;
  Annotations = nullptr;
  ContentStreams.clear();
  PageReady = false;
}

void TPDFPageTree::MeasureBox() {
  BoxCached_ = true;
  TPDFDictionary* node = CurrentPage;
  TPDFArray* box = nullptr;
  // A /Parent chain that loops ends here.
  for (int steps = 0; node && steps <= kMaxTreeDepth; ++steps) {
    box = As<TPDFArray>(DictGet(node, "MediaBox", true));
    if (box) break;
    node = As<TPDFDictionary>(DictGet(node, "Parent", true));
  }
  if (box) {
    BoxWidth_ = std::fabs(NumberOr0(box->Items(2)) - NumberOr0(box->Items(0)));
    BoxHeight_ = std::fabs(NumberOr0(box->Items(3)) - NumberOr0(box->Items(1)));
    return;
  }
  DefaultWidth = 612;
  DefaultHeight = 792;
  if (TPDFArray* rootBox = As<TPDFArray>(DictGet(Root, "MediaBox", false))) {
    DefaultWidth = std::fabs(NumberOr0(rootBox->Items(2)) - NumberOr0(rootBox->Items(0)));
    DefaultHeight = std::fabs(NumberOr0(rootBox->Items(3)) - NumberOr0(rootBox->Items(1)));
  }
  if (CurrentPage && Structure) {
    const double b[4] = {0, 0, DefaultWidth, DefaultHeight};
    CurrentPage->SetValue("MediaBox", Structure->CreateRealArray(b));
  }
  BoxWidth_ = DefaultWidth;
  BoxHeight_ = DefaultHeight;
}

double TPDFPageTree::BoxWidth() {
  if (!BoxCached_) MeasureBox();
  return BoxWidth_;
}

double TPDFPageTree::BoxHeight() {
  if (!BoxCached_) MeasureBox();
  return BoxHeight_;
}

TPDFDictionary* TPDFPageTree::GetResources() {
  if (!CurrentPage || !Structure) {
    // No page at all: an empty dictionary that belongs to nobody.
    return Root ? Root->Owner->CreateDictionary() : nullptr;
  }
  TPDFObject* R = CurrentPage->Get("Resources");
  if (!R) {
    FindPage(CurrentPageNumber);
    if (CurrentParent) R = CurrentParent->Get("Resources");
  }
  if (!R) {
    TPDFDictionary* d = Structure->CreateDictionary();
    CurrentPage->SetValue("Resources", d);
    return d;
  }
  if (TPDFDictionary* d = As<TPDFDictionary>(ResolveOnce(R))) return d;
  TPDFDictionary* d = Structure->CreateDictionary();
  CurrentPage->SetValue("Resources", d);
  return d;
}

bool TPDFPageTree::AnyPageHasContent() {
  auto holdsBytes = [](TPDFObject* o) {
    TPDFStream* s = As<TPDFStream>(ResolveOnce(o));
    return s && !s->RawData().empty();
  };
  const int32_t count = PageCount();
  for (int32_t n = 1; n <= count; ++n) {
    TPDFDictionary* page = FindPage(n);
    if (!page) continue;
    if (TPDFArray* annots = As<TPDFArray>(DictGet(page, "Annots", true)); annots && annots->Count() > 0) return true;
    TPDFObject* contents = DictGet(page, "Contents", true);
    if (holdsBytes(contents)) return true;
    if (TPDFArray* parts = As<TPDFArray>(contents))
      for (TPDFObject* part : parts->ItemVector())
        if (holdsBytes(part)) return true;
  }
  return false;
}

TPDFObject* TPDFPageTree::PageRefOfNumber(int32_t N) {
  int32_t remembered = CurrentPageNumber;
  FindPage(N);
  TPDFObject* entry = FoundEntry;
  FindPage(remembered);
  return entry;
}

int32_t TPDFPageTree::PageNumberOfRef(const TPDFIndRef* Ref) {
  if (!Ref) return 0;
  TPDFArray* K = As<TPDFArray>(DictGet(Root, "Kids", true));
  if (!K) return 0;
  int32_t count = PageCount();
  if (K->Count() == count) {
    for (int32_t i = 0; i < K->Count(); ++i) {
      TPDFIndRef* r = As<TPDFIndRef>(K->Items(i));
      if (r && r->ObjNum == Ref->ObjNum && r->GenNum == Ref->GenNum) return i + 1;
    }
  }
  // A tree cannot hold more pages than the table holds objects: a larger
  // /Count is a lie that must not turn this search into a hang.
  int64_t limit = std::min<int64_t>(count, static_cast<int64_t>(Structure ? Structure->ObjectCount() : 0) + 1);
  for (int32_t i = 1; i <= limit; ++i) {
    TPDFIndRef* r = As<TPDFIndRef>(PageRefOfNumber(i));
    if (r && r->ObjNum == Ref->ObjNum && r->GenNum == Ref->GenNum) return i;
  }
  return 0;
}

}  // namespace pagelore
