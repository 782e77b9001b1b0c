// TPDFPageTree: numbered pages of a document's page tree, the current page
// with its content streams, its box size and its resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "structure/document.h"
#include "structure/pdf_structure.h"

namespace pagelore {

class TPDFPageTree final : public TDocumentExtension {
 public:
  // ObjectsInFile: how many indirect objects the file holds, the most pages
  // its tree can name.
  explicit TPDFPageTree(TPDFDictionary* Root, size_t ObjectsInFile = SIZE_MAX);

  int32_t PageCount() const;
  // True when the root's /Count could not be believed (more pages than the
  // file has objects, or a page it promises is not there) and the pages were
  // counted instead.
  bool PagesCounted() const { return Counted_; }
  // The root's /Count as the file gives it.
  double DeclaredCount() const { return Declared_; }
  TPDFDictionary* FindPage(int32_t N);
  void SetCurrentPage(int32_t N);
  // The page the last selection found, selected again when a released page
  // took it away (see TPDFDocument::ReleasePage).
  void EnsureCurrentPage();
  void ForgetDoomed(const TPDFStructure& Table) override;
  TPDFDictionary* GetResources();
  double BoxWidth();
  double BoxHeight();
  int32_t PageNumberOfRef(const TPDFIndRef* Ref);
  TPDFObject* PageRefOfNumber(int32_t N);
  // True when some page has content left to read (a content stream with
  // bytes in it, or annotations): a damaged file without one has nothing to give.
  bool AnyPageHasContent();

  TPDFStructure* Structure = nullptr;
  TPDFDictionary* Root = nullptr;
  int32_t CurrentPageNumber = 0;
  TPDFDictionary* CurrentPage = nullptr;
  TPDFDictionary* CurrentParent = nullptr;
  TPDFArray* FoundKids = nullptr;
  TPDFObject* FoundEntry = nullptr;
  int32_t FoundObjNum = 0;
  int32_t FoundGenNum = 0;
  std::vector<TPDFStream*> ContentStreams;
  int32_t CurrentStreamIndex = 0;
  bool PageReady = false;
  TPDFArray* Annotations = nullptr;
  double DefaultWidth = 612;
  double DefaultHeight = 792;

 private:
  TPDFDictionary* WalkKids(TPDFArray* K, int32_t N, int64_t& C, int Depth);
  TPDFDictionary* FindCountedPage(int32_t N);
  void CountLeaves();
  TPDFDictionary* MakeReplacementPage();
  TPDFStream* MakeMarkedContentStream();
  TPDFIndRef* MakeIndirect(TPDFObject* Obj);
  void MeasureBox();

  // Where each page of a counted tree is: the /Kids array and the position in it.
  struct TLeaf {
    TPDFArray* Kids;
    int32_t Index;
    TPDFDictionary* Parent;
  };
  bool Counted_ = false;
  bool PageFound_ = false;  // the last SetCurrentPage found a page
  double Declared_ = 0;
  std::vector<TLeaf> Leaves_;

  // What the walks learnt of each kid of a /Kids array, so that a later walk
  // passes over kids without reading them again (a page read for its type
  // alone is not kept).
  struct TKid {
    const TPDFIndRef* Ref = nullptr;  // the kid this is about; nil: not known
    enum : uint8_t { Page, Pages, Other } Kind = Other;
    const TPDFDictionary* Node = nullptr;
    int64_t Count = 0;  // a node's /Count
  };
  std::unordered_map<const TPDFArray*, std::vector<TKid>> KidsSeen_;

  std::unordered_map<int32_t, TPDFDictionary*> PageCache_;
  std::unordered_set<const TPDFDictionary*> WalkVisited_;
  bool BoxCached_ = false;
  double BoxWidth_ = 0;
  double BoxHeight_ = 0;
};

// The page tree of a document (its extension slot), or nil.
inline TPDFPageTree* PageTreeOf(const TPDFDocument& Doc) {
  return static_cast<TPDFPageTree*>(Doc.PageTree());
}

// The factory documents use to build their page tree.
std::unique_ptr<TDocumentExtension> MakePageTree(TPDFDocument& Doc, TPDFDictionary* Root);

}  // namespace pagelore
