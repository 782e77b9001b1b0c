// Outline navigation and destinations: the engine's operations by handle over
// the document's outline tree, named destinations and page numbers.
#include <unordered_set>

#include "engine/engine.h"
#include "pages/page_tree.h"
#include "structure/numbers.h"
#include "structure/text_string.h"

namespace pagelore {

namespace {

// Name trees and page trees are shallow; deeper means a loop.
constexpr int kMaxWalkDepth = 256;

TPDFIndRef* RefEntry(TPDFDictionary* d, std::string_view key) {
  return As<TPDFIndRef>(d ? d->Get(key) : nullptr);
}

TPDFDictionary* ItemOf(TPDFIndRef* ref) {
  return As<TPDFDictionary>(ResolveRef(ref));
}

// Bytes compared as unsigned values, a prefix first.
int CompareBytes(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TPDFObject* NameTreeLookup(TPDFDictionary* node, std::string_view name, int depth,
                           std::unordered_set<const TPDFDictionary*>& seen) {
  if (!node || depth > kMaxWalkDepth || !seen.insert(node).second) return nullptr;
  TPDFObject* kids = node->Get("Kids");
  TPDFObject* names = node->Get("Names");
  if ((kids != nullptr) == (names != nullptr)) return nullptr;
  if (names) {
    TPDFArray* a = As<TPDFArray>(ResolveOnce(names));
    if (!a || a->Count() < 2) return nullptr;
    TPDFObject* found = nullptr;
    for (int32_t i = 0; i + 1 < a->Count(); i += 2) {
      TPDFString* key = As<TPDFString>(a->Items(i));
      if (key && key->Value == name) found = a->Items(i + 1);  // the last match wins
    }
    return found;
  }
  TPDFArray* k = As<TPDFArray>(ResolveOnce(kids));
  if (!k) return nullptr;
  for (int32_t i = 0; i < k->Count(); ++i) {
    TPDFIndRef* ref = As<TPDFIndRef>(k->Items(i));
    if (!ref) continue;
    TPDFDictionary* child = As<TPDFDictionary>(ResolveRef(ref));
    if (!child) continue;
    TPDFArray* limits = As<TPDFArray>(DictGet(child, "Limits", true));
    if (!limits || limits->Count() != 2) continue;
    TPDFString* low = As<TPDFString>(limits->Items(0));
    TPDFString* high = As<TPDFString>(limits->Items(1));
    if (!low || !high) continue;
    if (CompareBytes(low->Value, name) <= 0 && CompareBytes(name, high->Value) <= 0)
      return NameTreeLookup(child, name, depth + 1, seen);
  }
  return nullptr;
}

}  // namespace

// ---- document side ------------------------------------------------------------

TPDFIndRef* OutlinesRoot(TPDFDocument& Doc) {
  TPDFDictionary* catalog = Doc.GetRoot();
  TPDFIndRef* v = As<TPDFIndRef>(catalog->Get("Outlines"));
  if (v) {
    TPDFObject* o = ResolveRef(v);
    TPDFDictionary* d = As<TPDFDictionary>(o);
    if (!d) return v;
    TPDFName* type = As<TPDFName>(d->Get("Type"));
    if (type && type->Value == "Outline") {
      Doc.Objects().RenameName(type, "Outlines");
      return v;
    }
    if (!type || type->Value == "Outlines") return v;
  }
  TPDFDictionary* fresh = Doc.Objects().CreateDictionary();
  TPDFIndObj* rec = Doc.AddIndirect(fresh);
  TPDFIndRef* ref = Doc.Objects().CreateIndRef(rec->ObjNum, rec->GenNum);
  catalog->SetValue("Outlines", ref);
  return ref;
}

TPDFIndRef* FirstOutlineRef(TPDFDocument& Doc) {
  return RefEntry(ItemOf(OutlinesRoot(Doc)), "First");
}

TPDFIndRef* ParentRef(TPDFIndRef* Ref) {
  TPDFIndRef* p = RefEntry(ItemOf(Ref), "Parent");
  if (!p) return nullptr;
  TPDFDictionary* parent = ItemOf(p);
  if (!parent || RefEntry(parent, "Parent")) return p;
  return nullptr;  // the parent is the outline root
}

TPDFObject* NamedDestination(TPDFDocument& Doc, std::string_view Name) {
  TPDFDictionary* catalog = Doc.GetRoot();
  if (TPDFDictionary* dests = As<TPDFDictionary>(DictGet(catalog, "Dests", true))) {
    if (dests->IndexOfKey(Name) >= 0) return DictGet(dests, Name, true);
  }
  TPDFDictionary* names = As<TPDFDictionary>(DictGet(catalog, "Names", true));
  TPDFDictionary* root = As<TPDFDictionary>(DictGet(names, "Dests", true));
  if (!root) return nullptr;
  std::unordered_set<const TPDFDictionary*> seen;
  return ResolveOnce(NameTreeLookup(root, Name, 0, seen));
}

// ---- engine side -----------------------------------------------------------------

const TEngine::TKidOffsets& TEngine::KidOffsetsOf(TPDFDictionary* Parent, TPDFArray* Kids) {
  // A missing kid turns into a blank page when a page is looked up, which
  // adds a record: what was counted before may then be out of date.
  size_t records = CurrentDocument_ ? CurrentDocument_->RecordCount() : 0;
  if (KidOffsetsDocument_ != CurrentDocument_ || KidOffsetsRecords_ != records) {
    KidOffsets_.clear();
    KidOffsetsDocument_ = CurrentDocument_;
    KidOffsetsRecords_ = records;
  }
  auto [it, fresh] = KidOffsets_.try_emplace(Parent);
  TKidOffsets& k = it->second;
  if (!fresh) return k;
  // Counts wrap as 32-bit integers do: a hostile /Count can be anything.
  uint32_t total = 0;
  for (int32_t i = 0; i < Kids->Count(); ++i) {
    TPDFIndRef* kid = As<TPDFIndRef>(Kids->Items(i));
    if (!kid) continue;
    // The first kid of a number and generation is the one a search stops at.
    uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(kid->ObjNum)) << 32 | static_cast<uint32_t>(kid->GenNum);
    k.Before.try_emplace(key, static_cast<int32_t>(total));
    TPDFDictionary* d = As<TPDFDictionary>(ResolveRef(kid));
    if (!d) continue;
    std::string_view type = DictGetType(d);
    if (type == "Pages") {
      if (TPDFNumeric* c = As<TPDFNumeric>(DictGet(d, "Count", true)))
        total += static_cast<uint32_t>(RoundToInt32Wrap(c->Value));
    } else if (type == "Page") {
      ++total;
    }
  }
  k.Total = static_cast<int32_t>(total);
  return k;
}

// Pages before Ref in its ancestors' kid lists, up the /Parent chain.
int32_t TEngine::PageIndexOfPageObject(TPDFIndRef* Ref) {
  uint32_t total = 0;
  std::unordered_set<const TPDFDictionary*> seen;
  for (int depth = 0; Ref && depth <= kMaxWalkDepth; ++depth) {
    TPDFDictionary* obj = ItemOf(Ref);
    TPDFIndRef* parentRef = RefEntry(obj, "Parent");
    TPDFDictionary* parent = ItemOf(parentRef);
    TPDFArray* kids = As<TPDFArray>(DictGet(parent, "Kids", true));
    if (!kids || !seen.insert(parent).second) break;
    const TKidOffsets& k = KidOffsetsOf(parent, kids);
    uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(Ref->ObjNum)) << 32 | static_cast<uint32_t>(Ref->GenNum);
    auto at = k.Before.find(key);
    total += static_cast<uint32_t>(at == k.Before.end() ? k.Total : at->second);
    Ref = parentRef;
  }
  return static_cast<int32_t>(total);
}

int32_t TEngine::FirstOutline() {
  return CurrentDocument_ ? RegisterObject(FirstOutlineRef(*CurrentDocument_)) : 0;
}

int32_t TEngine::OutlineFirstChild(int32_t H) {
  return RegisterObject(RefEntry(ItemOf(RefOfHandle(H)), "First"));
}

int32_t TEngine::OutlineNext(int32_t H) {
  return RegisterObject(RefEntry(ItemOf(RefOfHandle(H)), "Next"));
}

int32_t TEngine::OutlineParent(int32_t H) {
  return RegisterObject(ParentRef(RefOfHandle(H)));
}

int32_t TEngine::OutlineItemNumber(int32_t H) const {
  TPDFIndRef* r = RefOfHandle(H);
  return r ? r->ObjNum : -1;
}

void TEngine::OutlineTitle(int32_t H, std::u16string& Text) {
  Text.clear();
  if (TPDFString* s = As<TPDFString>(DictGet(ItemOf(RefOfHandle(H)), "Title", true))) Text = DecodeTextString(s->Value);
}

int32_t TEngine::OutlineAction(int32_t H) {
  return RegisterObject(As<TPDFDictionary>(DictGet(ItemOf(RefOfHandle(H)), "A", true)));
}

int32_t TEngine::ActionDestination(int32_t H) {
  return RegisterObject(DictGet(DictionaryOfHandle(H), "D", true));
}

TPDFArray* TEngine::DestinationArray(int32_t H) {
  TPDFObject* o = ResolveOnce(ObjectOfHandle(H));
  if (!o || !CurrentDocument_) return nullptr;
  auto arrayOf = [](TPDFObject* d) -> TPDFArray* {
    if (TPDFArray* a = As<TPDFArray>(d)) return a;
    if (TPDFDictionary* dict = As<TPDFDictionary>(d)) return As<TPDFArray>(DictGet(dict, "D", true));
    return nullptr;
  };
  if (TPDFArray* a = As<TPDFArray>(o)) return a;
  if (TPDFDictionary* d = As<TPDFDictionary>(o)) return As<TPDFArray>(DictGet(d, "D", true));
  if (TPDFString* s = As<TPDFString>(o)) return arrayOf(ResolveOnce(NamedDestination(*CurrentDocument_, s->Value)));
  if (TPDFName* n = As<TPDFName>(o)) return arrayOf(NamedDestination(*CurrentDocument_, n->Value));
  return nullptr;
}

int32_t TEngine::DestinationPage(int32_t H) {
  TPDFArray* a = DestinationArray(H);
  if (!a || a->Count() == 0) return 0;
  int32_t p = 0;
  if (TPDFNumeric* n = As<TPDFNumeric>(a->Items(0))) {
    p = static_cast<int32_t>(static_cast<uint32_t>(RoundToInt32Wrap(n->Value)) + 1u);
    TPDFPageTree* tree = CurrentPageTree();
    TPDFDictionary* page = tree ? tree->FindPage(p) : nullptr;
    if (page && page->IsIndirect) a->ReplaceItem(0, a->Owner->CreateIndRef(page->IndirectObjNum, page->IndirectGenNum));
  }
  if (TPDFIndRef* ref = As<TPDFIndRef>(a->Items(0)))
    return static_cast<int32_t>(static_cast<uint32_t>(PageIndexOfPageObject(ref)) + 1u);
  return p;
}

int32_t TEngine::OutlinePage(int32_t H) {
  TPDFDictionary* item = ItemOf(RefOfHandle(H));
  if (!item) return 0;
  if (TPDFObject* dest = DictGet(item, "Dest", true)) return DestinationPage(RegisterObject(dest));
  if (TPDFDictionary* action = As<TPDFDictionary>(DictGet(item, "A", true)))
    return DestinationPage(ActionDestination(RegisterObject(action)));
  return 0;
}

}  // namespace pagelore
