// TPDFDocument: one PDF file, held in memory or read in pieces as they are
// needed, with its object table, cross-reference entries, indirect-object
// records and trailer, and the load sequence that opens it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "filters/flate.h"
#include "platform/file_bytes.h"
#include "security/standard_security.h"
#include "structure/file_text.h"
#include "structure/indirect_reader.h"
#include "structure/pdf_structure.h"
#include "structure/record_store.h"
#include "structure/sorted_unique_integer_list.h"
#include "structure/xref_reader.h"

namespace pagelore {

class TPDFDocument;

// One cross-reference entry as stored by the document.
struct TXRefEntry {
  // The object's offset; for an object in an object stream, the stream's
  // number (high half) and the object's index in it (low half).
  int64_t Offset = 0;
  int32_t ObjNum = 0;
  int32_t GenNum = 0;
  bool InUse = true;
  bool Compressed = false;

  int64_t FileOffset() const { return Compressed ? 0 : Offset; }
  int32_t StreamObjNum() const { return static_cast<int32_t>(static_cast<uint64_t>(Offset) >> 32); }
  int32_t StreamIndex() const { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Offset))); }
  void SetStream(int32_t Num, int32_t Index) {
    Compressed = true;
    Offset =
        static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(Num)) << 32 | static_cast<uint32_t>(Index));
  }
};

// A decoded object stream, cached on its stream object.
struct TPDFObjectStream {
  std::string Data;
  TPDFArray* IndexArray = nullptr;
  int32_t First = 0;
  int32_t N = 0;
  // Bytes of Data handed out as object texts so far (see GetObjectText).
  size_t Served = 0;
};

// Bounds of one document, far above real files. Cross-reference entries: a
// small compressed stream can declare tens of millions. Decoded object
// streams are kept while the document is open. Parsed objects: a decoded
// stream can hold one array of a hundred million numbers.
constexpr size_t kMaxXRefEntries = size_t(1) << 23;
constexpr size_t kMaxObjectStreamBytes = size_t(512) << 20;
constexpr size_t kMaxParsedObjects = size_t(1) << 24;

// One indirect object: where its text lies and, once loaded, its object.
// One of these is kept for every object of the file, so it stays small.
struct TPDFIndObj {
  TPDFObject* Object = nullptr;
  int64_t Offset = 0;
  int64_t TextLength = 0;
  int32_t ObjNum = 0;
  int32_t GenNum = 0;
  int32_t StreamObjNum = 0;
  int32_t StreamIndex = 0;
  // The page whose work last freed the object again (0: none).
  int32_t FreedAfter = 0;
  bool Loaded : 1 = false;
  bool Decrypted : 1 = false;
  bool Compressed : 1 = false;
  bool Made : 1 = false;        // made in memory (AddIndirect), not read from the file
  bool OfPageWork : 1 = false;  // loaded or made by the page work now open
};

// Higher layers hang per-document state here (the page tree); it goes with the
// document and is replaced on every reset.
class TDocumentExtension {
 public:
  virtual ~TDocumentExtension() = default;
  // The page is done: whatever Table says is doomed is freed next, so
  // nothing may point at it from here on.
  virtual void ForgetDoomed(const TPDFStructure& Table) { (void)Table; }
};

// The text-extraction option set; every document carries these fixed values.
struct TTextOptions {
  double UnitScale = 1.0;
  int32_t CoordinateOrigin = 0;
  double SpaceGapRatio = 0.7;
  bool DisregardFont = false;
  bool DisregardColour = false;
  bool DisregardBlocks = false;
  bool OrderBlocks = false;
  bool BreakAtDoubleSpace = false;
  bool TrimToArea = false;
  bool AreaEnabled = false;
  double AreaX = 0, AreaY = 0, AreaWidth = 0, AreaHeight = 0;
  bool ColourAsCMYK = false;
  bool DropDescenders = false;
  bool DropOverlaps = false;
  bool DropDuplicates = false;
  double LayoutXFactor = 5.0;
  double LayoutYFactor = 8.0;
};

// What decoding may cost, settable per document: one stream is decoded up
// to StreamBytes, one page's content streams together up to
// PageContentBytes; past that the text decoded so far is the result.
struct TDecodeLimits {
  size_t StreamBytes = kMaxDecodedStreamSize;
  size_t PageContentBytes = size_t(256) << 20;
};

// OutOfMemory: the load ran out of memory, which says nothing of the file.
enum class TLoadResult { Loaded = 0, PasswordNotAccepted = 1, NotLoadable = 2, OutOfMemory = 3 };

class TPDFDocument : private TXRefSink {
 public:
  // Builds the page tree of a document from its /Pages dictionary (nil: an empty tree).
  using PageTreeFactory = std::unique_ptr<TDocumentExtension> (*)(TPDFDocument& Doc, TPDFDictionary* Root);

  explicit TPDFDocument(PageTreeFactory MakePageTree = nullptr);
  ~TPDFDocument() override;
  TPDFDocument(const TPDFDocument&) = delete;
  TPDFDocument& operator=(const TPDFDocument&) = delete;

  // Takes the whole file and opens it. Password is UTF-16.
  TLoadResult LoadFromBytes(TFileBytes FileText, std::u16string_view Password);
  // RequireHeader false reads a file whose PDF header is missing or damaged.
  TLoadResult Open(std::u16string_view Password, bool RequireHeader = true);
  bool CheckHeader();
  // True when the first kilobyte of FileText holds a PDF header with a
  // readable version, which goes to Version (left alone otherwise).
  static bool HeaderVersion(std::string_view FileText, std::string& Version);
  // True when File shows a PDF header: one with a version in its first
  // kilobyte, or "%PDF-" anywhere (the load reads past junk before it).
  static bool ShowsHeader(const TFileBytes& File);
  bool ReadStructure();
  void Reset();

  TPDFDictionary* GetRoot();
  TPDFDictionary* GetPagesRoot();
  TPDFDictionary* GetInfo();
  // Raw bytes of one /Info entry (string bytes or decoded stream data).
  std::string GetInfoEntry(std::string_view Key);

  // Indirect objects.
  // BuildObjectList over the records the table's entries went into (see
  // EntriesAsRecords_), for a table in file order; false when it is not.
  bool BuildObjectListInOrder(bool& Valid);
  // The entries back from those records, for the general BuildObjectList.
  void EntriesFromRecords();
  bool BuildObjectList();
  TPDFIndObj* FindIndObj(int32_t ObjNum) const;
  TPDFObject* GetObject(TPDFIndObj* IndObj);
  // The text of one object: a slice of the file text, or for an object inside
  // an object stream a text made in Storage.
  std::string_view GetObjectText(TPDFIndObj* IndObj, std::string& Storage);
  void DecryptObject(TPDFIndObj* IndObj);
  TPDFIndObj* AddIndirect(TPDFObject* Obj);
  // The object with that number, loaded (nil when absent).
  TPDFObject* ObjectByNumber(int32_t ObjNum);

  // Security (the standard handler): 0 no /Encrypt, 1 a supported handler, 2
  // one this reader cannot apply, 3 crypt filters that leave every string and
  // stream in clear (any password opens the file).
  int SecurityState();
  void CheckPassword(std::u16string_view Password);
  bool CheckUserPassword(std::u16string_view Password, std::string& Key);
  bool CheckOwnerPassword(std::u16string_view Password, std::string& Key);
  bool EncryptionActive();
  // The encryption dictionary as read (Cipher None when there is none, or
  // when SecurityState() is 2: a handler this reader does not support, or 3:
  // crypt filters that leave the strings and streams in clear).
  const TEncryptParams& EncryptParams() {
    SecurityState();
    return Encrypt_;
  }
  // After a load that refused the password: no password could have opened
  // the file, its encryption is of a kind this reader does not support.
  bool UnsupportedEncryption() const { return UnsupportedEncryption_; }
  std::string ObjectKey(int32_t ObjNum, int32_t GenNum);

  TPDFStructure& Objects() { return Objects_; }
  TPDFDictionary* Trailer() const { return Trailer_; }
  // The file's text, from its header on.
  const TFileText& Text() const { return Text_; }
  const std::string& VersionText() const { return VersionText_; }
  void SetVersionText(std::string Version) { VersionText_ = std::move(Version); }
  bool Rebuilt() const { return Rebuilt_; }
  // True when another program changed or cut the file since it was opened
  // (only a file read in pieces can be touched so): what was read since may
  // be wrong, and nothing more may be read from it.
  bool FileChanged() const { return File_.Changed(); }
  // What the load had to rebuild because the file was damaged ("cross-reference
  // table", "trailer", "page tree"); empty for a sound file.
  std::vector<std::string> Repairs() const;
  bool Linearized() const { return Linearized_; }
  int64_t FileSize() const { return FileSize_; }
  size_t RecordCount() const { return Records_.size(); }

  // Page work: what a page request reads or makes lasts until ReleasePage,
  // unless something that outlives it holds it (the page tree keeps its
  // nodes, an object that another page's work read before is kept, and so is
  // anything read outside page work, such as the outline). BeginPageWork
  // opens the page's scope if it is not open and turns page work on,
  // EndPageWork turns it off (the scope stays open for the next request on
  // the page), ReleasePage frees what the scope made.
  void BeginPageWork(int32_t Page);
  void EndPageWork() { Objects_.SetTransient(false); }
  void ReleasePage();
  bool PageScopeOpen() const { return PageScopeOpen_; }

  TDocumentExtension* PageTree() const { return PageTree_.get(); }
  // State the text layer keeps for this document between requests (the fonts
  // already read); released on every reset.
  std::unique_ptr<TDocumentExtension>& TextCache() { return TextCache_; }
  // Makes the page tree from Root (nil gives an empty tree).
  void BuildPageTree(TPDFDictionary* Root);

  const TTextOptions& TextOptions() const { return TextOptions_; }
  TDecodeLimits& DecodeLimits() { return DecodeLimits_; }
  std::u16string FileName;
  bool UserAccepted = false;
  bool OwnerAccepted = false;

 private:
  // Cross-reference callbacks.
  void OnEntry(int32_t ObjNum, int32_t Data, char Kind, int64_t Offset) override;
  void OnTrailer(const std::string& Text) override;
  void OnSection(int64_t Offset) override;
  void OnEntriesAhead(int64_t Count) override;

  static TPDFObject* ResolveByNumber(void* Context, TPDFIndRef* Ref, int32_t ObjNum, int32_t GenNum);
  static void MakeIndirectCallback(void* Context, TPDFObject* Sender, TPDFObject* Obj, int32_t& ObjNum,
                                   int32_t& GenNum);
  static TPDFObject* FetchForLength(void* Context, int32_t ObjNum);
  static std::string DecryptStreamCallback(void* Context, std::string_view Key, std::string_view Bytes);
  static std::string ReadStreamCallback(void* Context, int64_t Offset, int64_t Count);

  void RebuildNumberIndex();
  void ClearCrossReferenceState();
  void ReadEncryptDictionary();
  std::string FirstFileIdentifier();
  void DecryptTree(TPDFObject* Obj, const std::string& Key, int Depth);
  void DetectLinearization();
  void ApplyRenumberingFix(bool OnRecords);
  // Reads R's object from a file read in pieces: as little of its text as
  // tells the object (Text, in Storage).
  TPDFObject* ReadFromFile(TPDFIndObj* R, const TLengthResolver& Resolver, std::string& Storage,
                           std::string_view& Text);
  // Keeps the record of page work's scope, or keeps its object for good.
  void NoteLoad(TPDFIndObj* R, bool Fresh);
  // The object stream that Holder's object is, decoded once (nil when it is none).
  TPDFObjectStream* LoadObjectStream(TPDFIndObj* Holder);

  // Recovery of damaged files (document_recovery.cpp).
  void RebuildFromScan();
  void AddObjectStreamMembers();
  TPDFDictionary* TrailerFromXRefStream();
  bool HoldsEncryptionDictionary();
  void RecoverInfo();
  void RepairRoot();
  TPDFDictionary* RebuildPagesRoot();
  TPDFIndObj* RecordAtOffset(int64_t Offset);
  // A record whose offset misses its object's header takes the header the
  // scan of the file finds for it (nearest that offset); false when none.
  bool RelocateRecord(TPDFIndObj* Record);

  // The file's bytes come first: streams of the object table borrow them, so
  // they go last.
  TFileBytes File_;
  // File_ from the header on (for a file without its header line that starts
  // with an object, with a line end before it: an offset of 0 stands for no
  // object).
  TFileText Text_;
  TPDFStructure Objects_;
  PageTreeFactory MakePageTree_;
  std::unique_ptr<TDocumentExtension> PageTree_;
  std::unique_ptr<TDocumentExtension> TextCache_;
  TTextOptions TextOptions_;
  TDecodeLimits DecodeLimits_;

  int64_t FileSize_ = 0;
  std::string VersionText_;
  TPDFDictionary* Trailer_ = nullptr;
  bool TrailerFromXRef_ = false;
  // A rebuilt file in which no trailer was found: its trailer is made up here.
  bool TrailerMissing_ = false;
  // A rebuilt encrypted file: its object streams are read after the password check.
  bool MembersPending_ = false;

  std::vector<TXRefEntry> Entries_;
  // While a fresh load reads its table, entries go straight into records:
  // the usual table needs nothing more than its offsets' order and lengths.
  bool EntriesAsRecords_ = false;
  // Whether those records' offsets rose strictly as they came, and the highest.
  bool RecordsRise_ = true;
  int64_t RecordsLastKey_ = -1;
  TSortedUniqueIntegerList Reported_;
  int32_t HighestReported_ = 0;
  std::vector<int64_t> SectionOffsets_;

  TRecordStore<TPDFIndObj> Records_;
  std::vector<int32_t> IndexNumbers_;
  std::vector<int32_t> IndexPositions_;
  // Objects added once the file uses the highest number there is: number ->
  // record position, and where the search for the next free number goes on.
  std::unordered_map<int32_t, int32_t> LowAdded_;
  int32_t NextFreeNum_ = 1;
  size_t NextFreeAt_ = 0;
  int32_t HighestRecordNum_ = 0;
  std::vector<std::unique_ptr<TPDFObjectStream>> ObjectStreams_;
  // Decoded bytes of all object streams held; bounded (see indirect_objects.cpp).
  size_t ObjectStreamBytes_ = 0;
  std::vector<TPDFIndObj*> ByOffset_;  // records with a file offset, ascending (built on demand)
  // Object headers found by scanning the file, in file order, and their
  // positions sorted by (number, location); scanned on the first record that
  // misses its header.
  struct TFoundHeader {
    int32_t ObjNum, GenNum;
    int64_t Location;
  };
  bool HeadersScanned_ = false;
  std::vector<TFoundHeader> FoundHeaders_;
  std::vector<uint32_t> FoundByNumber_;
  size_t ByOffsetFor_ = 0;
  int LoadDepth_ = 0;

  // The page scope (see BeginPageWork): its records, and how the numbering
  // of made objects stood when it opened.
  bool PageScopeOpen_ = false;
  int32_t ScopePage_ = 0;
  std::vector<TPDFIndObj*> ScopeRecords_;
  size_t RecordsAtScope_ = 0;
  int32_t HighestAtScope_ = 0;
  int32_t NextFreeNumAtScope_ = 1;
  size_t NextFreeAtAtScope_ = 0;

  bool Rebuilt_ = false;
  bool PagesRebuilt_ = false;
  bool Linearized_ = false;

  // Security state.
  bool UnsupportedEncryption_ = false;
  bool EncryptRead_ = false;
  bool EncryptPresent_ = false;
  int EncryptState_ = 0;
  int32_t EncryptObjNum_ = 0;
  TEncryptParams Encrypt_;
  std::string FileKey_;
  std::u16string PasswordText_;
};

}  // namespace pagelore
