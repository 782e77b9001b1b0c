// TEngine: the engine behind the exported functions. It owns the documents,
// knows the current document and page, hands out object handles and keeps
// the last error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "structure/document.h"

namespace pagelore {

class TBlockRecordSink;
class TWideFileStream;
class TPDFPageTree;

// Last-error codes.
constexpr int32_t kErrorNone = 0;
constexpr int32_t kErrorNotLoadable = 401;
constexpr int32_t kErrorPassword = 404;
constexpr int32_t kErrorBadDate = 999;

// Why a request on a file that another program changed fails.
extern const char kFileChangedFailure[];

// The most bytes one file may hold: what a pointer difference can span.
constexpr int64_t kMaxFileBytes = static_cast<int64_t>(PTRDIFF_MAX);

// Value of /Producer and /Creator of the blank document.
extern const char16_t kEngineBanner[];

// Page work on Doc while it lives (see TPDFDocument::BeginPageWork).
class TPageWork {
 public:
  TPageWork(TPDFDocument& Doc, int32_t Page) : Doc_(Doc) { Doc_.BeginPageWork(Page); }
  ~TPageWork() { Doc_.EndPageWork(); }
  TPageWork(const TPageWork&) = delete;
  TPageWork& operator=(const TPageWork&) = delete;

 private:
  TPDFDocument& Doc_;
};

class TEngine {
 public:
  TEngine();
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // Handles: 0x58000000 plus the index in the handle list; 0 is none.
  int32_t RegisterObject(TPDFObject* Obj);
  int32_t RegisterDocument(TPDFDocument* Doc);
  TPDFObject* ObjectOfHandle(int32_t H) const;
  TPDFIndRef* RefOfHandle(int32_t H) const;
  TPDFDictionary* DictionaryOfHandle(int32_t H) const;
  TPDFDocument* DocumentOfHandle(int32_t H) const;
  size_t HandleCount() const { return Handles_.size(); }

  int32_t LoadFromFile(std::u16string_view FileName, std::u16string_view Password);
  int32_t LoadDocument(TWideFileStream& Stream, std::u16string_view Password);
  // The same load from the file's bytes, held or read from the file as needed.
  int32_t LoadBytes(TFileBytes Bytes, std::u16string_view Password);
  int32_t SelectDocument(int32_t H);
  int32_t SelectPage(int32_t Page);
  double PageWidth();
  double PageHeight();
  int32_t PageCount();
  // What the load of the current document had to rebuild because the file was
  // damaged (the document's repairs, and "page count" when /Count could not be
  // believed); empty for a sound file.
  std::vector<std::string> Repairs() const;
  // True when the current document's file was changed or cut by another
  // program since it was opened: requests then fail rather than read it.
  bool FileChanged() const { return CurrentDocument_ && CurrentDocument_->FileChanged(); }

  // With a Sink, modes 3 to 6 hand it their records instead of the text.
  void GetPageText(int32_t Mode, std::u16string& Text, TBlockRecordSink* Sink = nullptr);
  void GetDocumentInfo(int32_t Kind, std::u16string& Text);

  // Outline navigation (handles in and out; 0 is none).
  int32_t FirstOutline();
  int32_t OutlineFirstChild(int32_t H);
  int32_t OutlineNext(int32_t H);
  int32_t OutlineParent(int32_t H);
  void OutlineTitle(int32_t H, std::u16string& Text);
  int32_t OutlineAction(int32_t H);
  int32_t ActionDestination(int32_t H);
  TPDFArray* DestinationArray(int32_t H);
  int32_t DestinationPage(int32_t H);
  int32_t OutlinePage(int32_t H);
  // The object number of an outline item (-1 for none): the same item reached
  // through different links has different handles but one number.
  int32_t OutlineItemNumber(int32_t H) const;

  TPDFDocument* CurrentDocument() const { return CurrentDocument_; }
  TPDFPageTree* CurrentPageTree() const;
  int32_t LastErrorCode = kErrorNone;
  // Why the last page text request failed, when it did ("out of memory");
  // empty otherwise. A failed request gives no text: an empty page and a
  // failure are never confused.
  std::string PageFailure;
  // Given to every document loaded from now on.
  TDecodeLimits DecodeLimits;
  // The last load was refused for an encryption that no password opens here:
  // another security handler than the standard one, or a version, revision
  // or crypt filter of it that the engine does not know.
  bool LastLoadUnsupportedEncryption = false;
  // Why the last load failed, when more can be said than its code (a file
  // too large to hold); empty otherwise.
  std::string LoadFailureReason;
  // Files that hold more bytes than this are refused (401) rather than read:
  // on a 32-bit system a larger one cannot be addressed at all.
  int64_t MaxFileBytes = kMaxFileBytes;
  // Files up to this size are read whole when opened, larger ones in pieces as needed (see TFileBytes).
  int64_t CopyFilesBelow = kCopyFilesBelow;
  bool ComInitialized = false;

 private:
  enum class THandleKind : uint8_t { Object, Document };
  struct THandle {
    THandleKind Kind;
    void* Ptr;
  };
  int32_t Register(THandleKind Kind, void* Ptr);
  const THandle* HandleAt(int32_t H) const;
  void BuildBlankDocument(TPDFDocument& Doc);
  int32_t FinishLoad(std::unique_ptr<TPDFDocument> Doc, TLoadResult Result);

  // Pages counted before each kid of a page-tree node, by the kid's object and
  // generation number: destination page numbers of many bookmarks would
  // otherwise count through the same long kid lists again and again.
  struct TKidOffsets {
    std::unordered_map<uint64_t, int32_t> Before;
    int32_t Total = 0;
  };
  int32_t PageIndexOfPageObject(TPDFIndRef* Ref);
  const TKidOffsets& KidOffsetsOf(TPDFDictionary* Parent, TPDFArray* Kids);
  std::unordered_map<const TPDFDictionary*, TKidOffsets> KidOffsets_;
  const TPDFDocument* KidOffsetsDocument_ = nullptr;
  size_t KidOffsetsRecords_ = 0;

  std::vector<std::unique_ptr<TPDFDocument>> Documents_;
  TPDFDocument* CurrentDocument_ = nullptr;
  std::vector<THandle> Handles_;
  std::unordered_map<const void*, int32_t> HandleIndex_;
};

}  // namespace pagelore
