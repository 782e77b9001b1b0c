#include "structure/document.h"

#include <algorithm>
#include <exception>
#include <new>

#include "structure/parser.h"

namespace pagelore {

TPDFDocument::TPDFDocument(PageTreeFactory MakePageTree) : MakePageTree_(MakePageTree) {
  Objects_.ParseLimit = kMaxParsedObjects;
  Objects_.OnResolveRef = &TPDFDocument::ResolveByNumber;
  Objects_.ResolveContext = this;
  Objects_.OnMakeIndirect = &TPDFDocument::MakeIndirectCallback;
  Objects_.MakeIndirectContext = this;
  Objects_.OnDecryptStream = &TPDFDocument::DecryptStreamCallback;
  Objects_.DecryptContext = this;
  Objects_.OnReadStream = &TPDFDocument::ReadStreamCallback;
  Objects_.ReadContext = this;
  Reset();
}

TPDFDocument::~TPDFDocument() {
  // The page tree and the text cache point into the object table: release them first.
  TextCache_.reset();
  PageTree_.reset();
}

void TPDFDocument::Reset() {
  TextCache_.reset();
  PageTree_.reset();
  Records_.clear();
  ObjectStreamBytes_ = 0;
  ByOffset_.clear();
  ByOffsetFor_ = SIZE_MAX;
  HeadersScanned_ = false;
  FoundHeaders_.clear();
  FoundByNumber_.clear();
  IndexNumbers_.clear();
  IndexPositions_.clear();
  LowAdded_.clear();
  NextFreeNum_ = 1;
  NextFreeAt_ = 0;
  HighestRecordNum_ = 0;
  ObjectStreams_.clear();
  Objects_.Clear();
  Trailer_ = Objects_.CreateDictionary();
  TrailerFromXRef_ = false;
  TrailerMissing_ = false;
  MembersPending_ = false;
  Text_.Reset(nullptr, 0);
  File_ = TFileBytes();
  VersionText_.clear();
  ClearCrossReferenceState();
  Rebuilt_ = false;
  PagesRebuilt_ = false;
  Linearized_ = false;
  BuildPageTree(nullptr);
  UserAccepted = OwnerAccepted = false;
  EncryptRead_ = EncryptPresent_ = false;
  EncryptState_ = 0;
  EncryptObjNum_ = 0;
  Encrypt_ = TEncryptParams{};
  FileKey_.clear();
  PasswordText_.clear();
}

std::vector<std::string> TPDFDocument::Repairs() const {
  std::vector<std::string> r;
  if (Rebuilt_) r.push_back("cross-reference table");
  if (TrailerMissing_) r.push_back("trailer");
  if (PagesRebuilt_) r.push_back("page tree");
  return r;
}

void TPDFDocument::ClearCrossReferenceState() {
  Entries_.clear();
  Reported_.Clear();
  HighestReported_ = 0;
  SectionOffsets_.clear();
}

void TPDFDocument::BuildPageTree(TPDFDictionary* Root) {
  PageTree_.reset();
  if (MakePageTree_) PageTree_ = MakePageTree_(*this, Root);
}

TLoadResult TPDFDocument::LoadFromBytes(TFileBytes FileText, std::u16string_view Password) {
  TLoadResult r = TLoadResult::NotLoadable;
  UnsupportedEncryption_ = false;
  try {
    File_ = std::move(FileText);
    Text_.Reset(&File_, 0);
    FileSize_ = Text_.Size();
    const bool header = CheckHeader();
    r = Open(Password);
    if (r == TLoadResult::NotLoadable) {
      const int64_t h = Text_.Find("%PDF-", 0);
      if (h > 0) {
        // Junk before the header: offsets count from the header, so read again from there.
        ClearCrossReferenceState();
        EncryptRead_ = false;
        Text_.Reset(&File_, h);
        r = Open(Password);
      }
    }
    if (r == TLoadResult::NotLoadable && !header && Text_.Find("obj", 0, 65536) >= 0) {
      // A header that is missing or damaged, over objects and a trailer that
      // are whole: the file is read as it stands (its version unknown).
      ClearCrossReferenceState();
      EncryptRead_ = false;
      Text_.Reset(&File_, 0);
      if (IsDigit(static_cast<unsigned char>(Text_.ByteAt(0)))) Text_.Reset(&File_, -1);
      VersionText_.clear();
      r = Open(Password, false);
    }
  } catch (const std::bad_alloc&) {
    r = TLoadResult::OutOfMemory;
  } catch (...) {
    r = TLoadResult::NotLoadable;
  }
  const bool unsupported = r == TLoadResult::PasswordNotAccepted && EncryptState_ == 2;
  if (r != TLoadResult::Loaded) Reset();
  UnsupportedEncryption_ = unsupported;
  return r;
}

TLoadResult TPDFDocument::Open(std::u16string_view Password, bool RequireHeader) {
  if (RequireHeader && !CheckHeader()) return TLoadResult::NotLoadable;
  if (!ReadStructure()) return TLoadResult::NotLoadable;
  TPDFObject* e = Trailer_->Get("Encrypt");
  if (Is<TPDFDictionary>(e) || Is<TPDFIndRef>(e)) {
    CheckPassword(u"");
    // The same check again would give the same: a derivation of revision 6
    // costs a few milliseconds by design.
    if (!Password.empty()) CheckPassword(Password);
    if (!UserAccepted && !OwnerAccepted) return TLoadResult::PasswordNotAccepted;
  }
  if (MembersPending_) {
    MembersPending_ = false;
    AddObjectStreamMembers();
  }
  TPDFDictionary* pages = GetPagesRoot();
  // A catalog whose page tree cannot be read, or no catalog at all in a file
  // without a trailer: the page objects found stand in.
  if (!pages && (GetRoot()->Get("Pages") || TrailerMissing_)) {
    pages = RebuildPagesRoot();
    PagesRebuilt_ = pages != nullptr;
  }
  if (!pages) return TLoadResult::NotLoadable;
  BuildPageTree(pages);
  DetectLinearization();
  return TLoadResult::Loaded;
}

namespace {

// The leading run of digits and points of up to 10 bytes; valid when it has at most one point.
bool ReadVersion(std::string_view after, std::string& version) {
  after = after.substr(0, 10);
  if (after.empty()) return false;
  size_t n = 0;
  while (n < after.size() && (IsDigit(static_cast<unsigned char>(after[n])) || after[n] == '.')) ++n;
  std::string_view run = after.substr(0, n);
  if (std::count(run.begin(), run.end(), '.') > 1) return false;
  version = std::string(run);
  return true;
}

}  // namespace

bool TPDFDocument::HeaderVersion(std::string_view FileText, std::string& Version) {
  std::string_view head = FileText.substr(0, 1024);
  size_t pdf = head.find("%PDF-");
  size_t ps = head.find("%!PS-Adobe-");
  if (pdf == std::string_view::npos && ps == std::string_view::npos) return false;
  bool found = false;
  std::string version;
  if (pdf != std::string_view::npos && ReadVersion(FileText.substr(pdf + 5), version)) {
    Version = version;
    found = true;
  }
  if (ps != std::string_view::npos) {
    std::string_view after = FileText.substr(ps + 11, 20);
    size_t p = after.find("PDF-");
    if (p != std::string_view::npos && ReadVersion(FileText.substr(ps + 11 + p + 4), version)) {
      Version = version;
      found = true;
    }
  }
  return found;
}

bool TPDFDocument::ShowsHeader(const TFileBytes& File) {
  TFileText text;
  text.Reset(&File, 0);
  std::string head, version;
  return HeaderVersion(text.Slice(0, 2048, head), version) || text.Find("%PDF-", 0) >= 0;
}

bool TPDFDocument::CheckHeader() {
  std::string head;
  return HeaderVersion(Text_.Slice(0, 2048, head), VersionText_);
}

bool TPDFDocument::ReadStructure() {
  Trailer_ = nullptr;
  TrailerFromXRef_ = false;
  TrailerMissing_ = false;
  MembersPending_ = false;
  Entries_.clear();
  Entries_.reserve(1000);
  // Only a first load: a retry keeps what the attempt before it left in the
  // records when its own entries give none.
  const bool direct = Records_.size() == 0;
  EntriesAsRecords_ = direct;
  RecordsRise_ = true;
  RecordsLastKey_ = -1;
  TPDFXRefReader reader(Text_, *this);
  bool ok = reader.ReadXRefAt(reader.FindStartXRef());
  EntriesAsRecords_ = false;
  // Sections reserve what they declare, so the slack is small but for a
  // hostile count; only that is worth a copy.
  if (Entries_.capacity() - Entries_.size() > Entries_.size() / 4 + 1024) Entries_.shrink_to_fit();
  ApplyRenumberingFix(direct);
  bool result;
  bool inOrderValid = false;
  if (direct && ok && BuildObjectListInOrder(inOrderValid)) {
    result = inOrderValid;
  } else {
    if (direct) {
      if (ok) EntriesFromRecords();
      Records_.clear();
    }
    result = ok && BuildObjectList();
  }
  if (!result) {
    RebuildFromScan();
    result = true;
  }
  // The records hold what the entries said; only a new read needs them again.
  std::vector<TXRefEntry>().swap(Entries_);
  Reported_.Clear();
  if (!Trailer_) {
    Trailer_ = Objects_.CreateDictionary();
    return false;
  }
  return result;
}

void TPDFDocument::ApplyRenumberingFix(bool OnRecords) {
  const size_t count = OnRecords ? Records_.size() : Entries_.size();
  if (count == 0 || !Trailer_) return;
  int32_t firstNum;
  int64_t at;
  if (OnRecords) {
    const TPDFIndObj* first = Records_[0];
    firstNum = first->ObjNum;
    at = first->Compressed ? 0 : first->Offset;
  } else {
    firstNum = Entries_.front().ObjNum;
    at = Entries_.front().FileOffset();
  }
  TPDFNumeric* size = As<TPDFNumeric>(Trailer_->Get("Size"));
  if (firstNum != 2 || !size || size->Value != static_cast<double>(count + 1)) return;
  if (at < 0 || at >= Text_.Size()) return;
  std::string head;
  if (Text_.Slice(at, 7, head) != std::string_view("1 0 obj")) return;
  if (OnRecords)
    for (size_t i = 0; i < Records_.size(); ++i) --Records_[i]->ObjNum;
  else
    for (TXRefEntry& e : Entries_) --e.ObjNum;
}

void TPDFDocument::OnEntry(int32_t ObjNum, int32_t Data, char Kind, int64_t Offset) {
  HighestReported_ = std::max(HighestReported_, ObjNum);
  // Also no more entries than the file has bytes (plus some): each needs an object somewhere.
  const size_t have = EntriesAsRecords_ ? Records_.size() : Entries_.size();
  if (have >= std::min(kMaxXRefEntries, static_cast<size_t>(Text_.Size()) + (size_t(1) << 20))) return;
  if (EntriesAsRecords_) {
    if ((Kind != 'n' && Kind != 'c') || !Reported_.Add(ObjNum)) return;
    TPDFIndObj* rec = Records_.Add();
    rec->ObjNum = ObjNum;
    const int64_t key = Kind == 'n' ? std::max<int64_t>(Offset, 0) : 0;
    if (key <= RecordsLastKey_) RecordsRise_ = false;
    RecordsLastKey_ = std::max(RecordsLastKey_, key);
    if (Kind == 'n') {
      rec->GenNum = Data;
      rec->Offset = Offset;
    } else {
      rec->Compressed = true;
      rec->StreamObjNum = Offset > INT32_MAX ? INT32_MAX : static_cast<int32_t>(Offset);
      rec->StreamIndex = Data;
    }
    return;
  }
  if (Kind == 'n') {
    if (!Reported_.Add(ObjNum)) return;
    TXRefEntry e;
    e.ObjNum = ObjNum;
    e.GenNum = Data;
    e.Offset = Offset;
    Entries_.push_back(e);
  } else if (Kind == 'c') {
    if (!Reported_.Add(ObjNum)) return;
    TXRefEntry e;
    e.ObjNum = ObjNum;
    e.SetStream(Offset > INT32_MAX ? INT32_MAX : static_cast<int32_t>(Offset), Data);
    Entries_.push_back(e);
  }
}

void TPDFDocument::OnEntriesAhead(int64_t Count) {
  const size_t bound = std::min(kMaxXRefEntries, static_cast<size_t>(Text_.Size()) + (size_t(1) << 20));
  if (EntriesAsRecords_) {
    if (Count > 0) Records_.Reserve(std::min(static_cast<size_t>(Count), bound));
    return;
  }
  if (Count <= 0 || Entries_.size() >= bound) return;
  Entries_.reserve(Entries_.size() + std::min(static_cast<size_t>(Count), bound - Entries_.size()));
}

void TPDFDocument::OnTrailer(const std::string& Text) {
  if (TrailerFromXRef_) return;
  TPDFDictionary* t = As<TPDFDictionary>(Objects_.ParseText(Text));
  if (!t) return;
  for (std::string_view k : {"Prev", "Type", "W", "Index", "Length", "Filter"}) t->DeleteKey(k);
  Trailer_ = t;
  TrailerFromXRef_ = true;
}

void TPDFDocument::OnSection(int64_t Offset) {
  if (Offset >= 0) {
    SectionOffsets_.push_back(Offset);
  } else {
    for (int64_t& s : SectionOffsets_)
      if (s == -Offset) {
        s = 0;
        break;
      }
  }
}

TPDFDictionary* TPDFDocument::GetRoot() {
  TPDFObject* r = DictGet(Trailer_, "Root", true);
  if (TPDFDictionary* d = As<TPDFDictionary>(r)) return d;
  TPDFDictionary* d = Objects_.CreateDictionary();
  TPDFIndObj* rec = AddIndirect(d);
  Trailer_->SetValue("Root", Objects_.CreateIndRef(rec->ObjNum, rec->GenNum));
  return d;
}

TPDFDictionary* TPDFDocument::GetPagesRoot() {
  return As<TPDFDictionary>(DictGet(GetRoot(), "Pages", true));
}

TPDFDictionary* TPDFDocument::GetInfo() {
  if (TPDFDictionary* d = As<TPDFDictionary>(DictGet(Trailer_, "Info", true))) return d;
  TPDFDictionary* d = Objects_.CreateDictionary();
  TPDFIndObj* rec = AddIndirect(d);
  Trailer_->SetValue("Info", Objects_.CreateIndRef(rec->ObjNum, rec->GenNum));
  return d;
}

std::string TPDFDocument::ReadStreamCallback(void* Context, int64_t Offset, int64_t Count) {
  std::string bytes;
  const std::string_view read = static_cast<TPDFDocument*>(Context)->Text_.Slice(Offset, Count, bytes);
  if (read.data() == bytes.data() && read.size() == bytes.size()) return bytes;
  return std::string(read);
}

std::string TPDFDocument::GetInfoEntry(std::string_view Key) {
  TPDFObject* v = DictGet(GetInfo(), Key, true);
  if (TPDFString* s = As<TPDFString>(v)) return s->Value;
  if (TPDFStream* st = As<TPDFStream>(v)) return st->DecodeStream();
  return {};
}

void TPDFDocument::DetectLinearization() {
  Linearized_ = false;
  std::string headBytes;
  std::string_view head = Text_.Slice(0, 1024, headBytes);
  if (head.find("/Linearized") == std::string_view::npos) return;
  size_t obj = head.find(" obj");
  if (obj == std::string_view::npos) return;
  // "n g obj": skip the generation, then take the object number before it.
  size_t i = obj;
  while (i > 0 && IsDigit(static_cast<unsigned char>(head[i - 1]))) --i;
  while (i > 0 && IsPDFWhitespace(static_cast<unsigned char>(head[i - 1]))) --i;
  size_t end = i;
  while (i > 0 && IsDigit(static_cast<unsigned char>(head[i - 1]))) --i;
  int64_t num;
  if (!ParseInt64(head.substr(i, end - i), num) || num > INT32_MAX) return;
  TPDFDictionary* d = As<TPDFDictionary>(ObjectByNumber(static_cast<int32_t>(num)));
  if (d && d->Get("Linearized")) {
    Linearized_ = true;
    d->ClearEntries();
  }
}

}  // namespace pagelore
