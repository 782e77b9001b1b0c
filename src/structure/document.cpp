#include "structure/document.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <unordered_set>

#include "structure/parser.h"
#include "structure/raw_analyser.h"

namespace pagelore {

namespace {
// How many trailers and catalog objects recovery looks at before it gives up.
constexpr int kMaxRepairTries = 256;
}  // namespace

TPDFDocument::TPDFDocument(PageTreeFactory MakePageTree) : MakePageTree_(MakePageTree) {
  Objects_.ParseLimit = kMaxParsedObjects;
  Objects_.OnResolveRef = &TPDFDocument::ResolveByNumber;
  Objects_.ResolveContext = this;
  Objects_.OnMakeIndirect = &TPDFDocument::MakeIndirectCallback;
  Objects_.MakeIndirectContext = this;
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
  FileText_.clear();
  FileText_.shrink_to_fit();
  VersionText_.clear();
  ClearCrossReferenceState();
  Rebuilt_ = false;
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

TLoadResult TPDFDocument::LoadFromBytes(std::string FileText, std::u16string_view Password) {
  TLoadResult r = TLoadResult::NotLoadable;
  UnsupportedEncryption_ = false;
  try {
    FileSize_ = static_cast<int64_t>(FileText.size());
    FileText_ = std::move(FileText);
    r = Open(Password);
    if (r == TLoadResult::NotLoadable) {
      size_t h = FileText_.find("%PDF-");
      if (h != std::string::npos && h != 0) {
        // Junk before the header: offsets count from the header, so read again from there.
        ClearCrossReferenceState();
        EncryptRead_ = false;
        FileText_.erase(0, h);
        r = Open(Password);
      }
    }
  } catch (...) {
    r = TLoadResult::NotLoadable;
  }
  const bool unsupported = r == TLoadResult::PasswordNotAccepted && EncryptState_ == 2;
  if (r != TLoadResult::Loaded) Reset();
  UnsupportedEncryption_ = unsupported;
  return r;
}

TLoadResult TPDFDocument::Open(std::u16string_view Password) {
  if (!CheckHeader()) return TLoadResult::NotLoadable;
  if (!ReadStructure()) return TLoadResult::NotLoadable;
  TPDFObject* e = Trailer_->Get("Encrypt");
  if (Is<TPDFDictionary>(e) || Is<TPDFIndRef>(e)) {
    CheckPassword(u"");
    CheckPassword(Password);
    if (!UserAccepted && !OwnerAccepted) return TLoadResult::PasswordNotAccepted;
  }
  TPDFDictionary* pages = GetPagesRoot();
  if (!pages && GetRoot()->Get("Pages")) pages = RebuildPagesRoot();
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

bool TPDFDocument::CheckHeader() {
  return HeaderVersion(FileText_, VersionText_);
}

bool TPDFDocument::ReadStructure() {
  Trailer_ = nullptr;
  TrailerFromXRef_ = false;
  Entries_.clear();
  Entries_.reserve(1000);
  TPDFXRefReader reader(FileText_, *this);
  bool ok = reader.ReadXRefAt(reader.FindStartXRef());
  Entries_.shrink_to_fit();
  ApplyRenumberingFix();
  bool result = ok && BuildObjectList();
  if (!result) {
    TRawAnalyser scan;
    scan.Scan(FileText_);
    Entries_.clear();
    Entries_.reserve(static_cast<size_t>(scan.ObjectCount()));
    for (int32_t i = 0; i < scan.ObjectCount(); ++i) {
      TXRefEntry e;
      e.ObjNum = scan.ObjNumAt(i);
      e.GenNum = scan.GenNumAt(i);
      e.Offset = scan.LocationAt(i);
      Entries_.push_back(e);
    }
    if (!scan.Trailer().empty()) {
      if (TPDFDictionary* t = As<TPDFDictionary>(Objects_.ParseText(scan.Trailer()))) Trailer_ = t;
    }
    Rebuilt_ = true;
    BuildObjectList();
    RepairRoot();
    result = true;
  }
  if (!Trailer_) {
    Trailer_ = Objects_.CreateDictionary();
    return false;
  }
  return result;
}

// A rebuilt file may end with a trailer that names no catalog (a linearized
// file's last trailer holds only /Size). Other readers then look further: an
// earlier trailer, else a catalog object, preferring one whose page tree can be
// read, else one that is at least a catalog.
void TPDFDocument::RepairRoot() {
  auto level = [](TPDFObject* root) {
    TPDFDictionary* d = As<TPDFDictionary>(root);
    if (!d) return 0;
    return As<TPDFDictionary>(DictGet(d, "Pages", true)) ? 2 : 1;
  };
  // Without any trailer the file is not loadable; this only mends a trailer that exists.
  if (!Trailer_) return;
  int current = level(DictGet(Trailer_, "Root", true));
  if (current == 2) return;
  TPDFDictionary* fallbackTrailer = nullptr;
  TPDFIndObj* fallbackCatalog = nullptr;
  auto adoptTrailer = [&](TPDFDictionary* d) {
    for (std::string_view key : {"Info", "ID", "Encrypt"})
      if (TPDFObject* v = d->Get(key); v && !Trailer_->Get(key)) Trailer_->SetValue(key, v);
    Trailer_->SetValue("Root", d->Get("Root"));
  };
  std::string_view text = FileText_;
  // A hostile file may repeat these keywords without end; real files hold a few.
  int tries = 0;
  for (size_t t = text.rfind("trailer"); t != std::string_view::npos && tries < kMaxRepairTries;
       t = t ? text.rfind("trailer", t - 1) : std::string_view::npos, ++tries) {
    size_t open = text.find("<<", t);
    if (open == std::string_view::npos) continue;
    TPDFDictionary* d = As<TPDFDictionary>(Objects_.ParseText(text.substr(open, 4096)));
    if (!d) continue;
    int l = level(DictGet(d, "Root", true));
    if (l == 2) return adoptTrailer(d);
    if (l == 1 && !fallbackTrailer) fallbackTrailer = d;
  }
  tries = 0;
  for (size_t c = text.find("/Catalog"); c != std::string_view::npos && tries < kMaxRepairTries;
       c = text.find("/Catalog", c + 8), ++tries) {
    TPDFIndObj* holder = RecordAtOffset(static_cast<int64_t>(c));
    TPDFDictionary* d = holder ? As<TPDFDictionary>(GetObject(holder)) : nullptr;
    if (!d || DictGetType(d) != "Catalog") continue;
    if (level(d) == 2) {
      Trailer_->SetValue("Root", Objects_.CreateIndRef(holder->ObjNum, holder->GenNum));
      return;
    }
    if (!fallbackCatalog) fallbackCatalog = holder;
  }
  if (current == 1) return;
  if (fallbackTrailer) return adoptTrailer(fallbackTrailer);
  if (fallbackCatalog)
    Trailer_->SetValue("Root", Objects_.CreateIndRef(fallbackCatalog->ObjNum, fallbackCatalog->GenNum));
}

// The holder of a byte offset: the record that starts last at or before it.
TPDFIndObj* TPDFDocument::RecordAtOffset(int64_t Offset) {
  if (ByOffsetFor_ != Records_.size()) {
    ByOffset_.clear();
    for (const auto& rec : Records_)
      if (!rec->Compressed && rec->Offset > 0) ByOffset_.push_back(rec.get());
    std::stable_sort(ByOffset_.begin(), ByOffset_.end(),
                     [](const TPDFIndObj* a, const TPDFIndObj* b) { return a->Offset < b->Offset; });
    ByOffsetFor_ = Records_.size();  // records made in memory later have no offset
  }
  auto it = std::upper_bound(ByOffset_.begin(), ByOffset_.end(), Offset,
                             [](int64_t off, const TPDFIndObj* r) { return off < r->Offset; });
  return it == ByOffset_.begin() ? nullptr : *(it - 1);
}

// The catalog names a page tree root that cannot be read: a flat root over the
// page objects found in the file stands in for it, in file order.
TPDFDictionary* TPDFDocument::RebuildPagesRoot() {
  std::string_view text = FileText_;
  std::vector<TPDFIndObj*> pages;
  std::unordered_set<TPDFIndObj*> seen;
  for (size_t p = text.find("/Page"); p != std::string_view::npos; p = text.find("/Page", p + 5)) {
    if (p + 5 < text.size() && (std::isalnum(static_cast<unsigned char>(text[p + 5])) || text[p + 5] == '#')) continue;
    TPDFIndObj* holder = RecordAtOffset(static_cast<int64_t>(p));
    if (!holder || seen.count(holder)) continue;
    TPDFDictionary* d = As<TPDFDictionary>(GetObject(holder));
    if (!d || DictGetType(d) != "Page") continue;
    seen.insert(holder);
    pages.push_back(holder);
  }
  if (pages.empty()) return nullptr;
  TPDFDictionary* root = Objects_.CreateDictionary();
  TPDFArray* kids = Objects_.CreateArray();
  for (TPDFIndObj* rec : pages) kids->Add(Objects_.CreateIndRef(rec->ObjNum, rec->GenNum));
  root->SetValue("Type", Objects_.GetName("Pages"));
  root->SetValue("Kids", kids);
  root->SetValue("Count", Objects_.CreateNumeric(static_cast<double>(pages.size())));
  TPDFIndObj* rec = AddIndirect(root);
  GetRoot()->SetValue("Pages", Objects_.CreateIndRef(rec->ObjNum, rec->GenNum));
  return root;
}

void TPDFDocument::ApplyRenumberingFix() {
  if (Entries_.empty() || !Trailer_) return;
  const TXRefEntry& first = Entries_.front();
  TPDFNumeric* size = As<TPDFNumeric>(Trailer_->Get("Size"));
  if (first.ObjNum != 2 || !size || size->Value != static_cast<double>(Entries_.size() + 1)) return;
  if (first.Offset < 0 || static_cast<uint64_t>(first.Offset) >= FileText_.size()) return;
  if (std::string_view(FileText_).substr(static_cast<size_t>(first.Offset), 7) != "1 0 obj") return;
  for (TXRefEntry& e : Entries_) --e.ObjNum;
}

void TPDFDocument::OnEntry(int32_t ObjNum, int32_t Data, char Kind, int64_t Offset) {
  HighestReported_ = std::max(HighestReported_, ObjNum);
  // Also no more entries than the file has bytes (plus some): each needs an object somewhere.
  if (Entries_.size() >= std::min(kMaxXRefEntries, FileText_.size() + (size_t(1) << 20))) return;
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
    e.Compressed = true;
    e.StreamObjNum = Offset > INT32_MAX ? INT32_MAX : static_cast<int32_t>(Offset);
    e.StreamIndex = Data;
    Entries_.push_back(e);
  }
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

std::string TPDFDocument::GetInfoEntry(std::string_view Key) {
  TPDFObject* v = DictGet(GetInfo(), Key, true);
  if (TPDFString* s = As<TPDFString>(v)) return s->Value;
  if (TPDFStream* st = As<TPDFStream>(v)) return st->DecodeStream();
  return {};
}

void TPDFDocument::DetectLinearization() {
  Linearized_ = false;
  std::string_view head = std::string_view(FileText_).substr(0, 1024);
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
