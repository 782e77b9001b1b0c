// TPDFDocument's recovery of damaged files: the object table rebuilt from a
// scan of the whole file, and what stands in for a trailer, a catalog, an
// information dictionary and a page tree that the file no longer names.
#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_set>

#include "structure/document.h"
#include "structure/parser.h"
#include "structure/raw_analyser.h"

namespace pagelore {

namespace {

// How many trailers and catalog objects recovery looks at before it gives up.
constexpr int kMaxRepairTries = 256;
// The dictionary of a stream comes first in its text; keywords are looked for there.
constexpr int64_t kDictionaryHead = 4096;

// A name ends where a regular byte does not follow (so /Page is not /Pages).
bool NameEndsAt(const TFileText& Text, int64_t At) {
  if (At >= Text.Size()) return true;
  unsigned char c = static_cast<unsigned char>(Text.ByteAt(At));
  return IsPDFWhitespace(c) || IsPDFDelimiter(c);
}

// The first bytes of a record's text, where a stream's dictionary lies.
std::string_view RecordHead(const TFileText& Text, const TPDFIndObj* Rec, std::string& Storage) {
  return Text.Slice(Rec->Offset, std::min(Rec->TextLength, kDictionaryHead), Storage);
}

}  // namespace

void TPDFDocument::RebuildFromScan() {
  TRawAnalyser scan;
  scan.Scan(Text_);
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
  if (!Trailer_) Trailer_ = TrailerFromXRefStream();
  // An encryption dictionary that no trailer names cannot be tied to the file
  // (nor is its /ID known): its objects would come out as ciphertext, so the
  // file stays unloadable.
  if (!Trailer_ && HoldsEncryptionDictionary()) return;
  // The object streams of an encrypted file can only be read once its key is known.
  if (Trailer_ && Trailer_->Get("Encrypt"))
    MembersPending_ = true;
  else
    AddObjectStreamMembers();
  if (!Trailer_) {
    Trailer_ = Objects_.CreateDictionary();
    TrailerMissing_ = true;
    RecoverInfo();
  }
  RepairRoot();
  // Objects fetched above asked for the encryption dictionary before there
  // was a trailer to name it: it is read afresh for the password checks.
  EncryptRead_ = false;
}

// Objects kept in object streams have no header for the scan to find; the
// object streams it found name them. A number that has a header keeps it, and
// of several streams that hold one number, the last in the file wins.
void TPDFDocument::AddObjectStreamMembers() {
  std::unordered_set<int32_t> numbered;
  for (size_t i = 0; i < Records_.size(); ++i) numbered.insert(Records_[i]->ObjNum);
  std::map<int32_t, std::pair<int32_t, int32_t>> members;  // number -> (stream number, index)
  std::string headBytes;
  const size_t count = Records_.size();
  for (size_t i = 0; i < count; ++i) {
    TPDFIndObj* rec = Records_[i];
    if (rec->Compressed || rec->Offset <= 0 || rec->TextLength <= 0 || rec->Offset >= Text_.Size()) continue;
    if (RecordHead(Text_, rec, headBytes).find("/ObjStm") == std::string_view::npos) continue;
    TPDFObjectStream* os = LoadObjectStream(rec);
    if (!os || !os->IndexArray) continue;
    const int32_t n = std::min(os->N, os->IndexArray->Count() / 2);
    for (int32_t k = 0; k < n && members.size() < kMaxXRefEntries; ++k) {
      TPDFNumeric* num = As<TPDFNumeric>(os->IndexArray->Items(2 * k));
      if (!num) continue;
      int64_t v = num->AsInteger();
      if (v <= 0 || v > INT32_MAX || numbered.count(static_cast<int32_t>(v))) continue;
      members[static_cast<int32_t>(v)] = {rec->ObjNum, k};
    }
  }
  if (members.empty()) return;
  for (const auto& [num, where] : members) {
    TXRefEntry e;
    e.ObjNum = num;
    e.SetStream(where.first, where.second);
    Entries_.push_back(e);
    TPDFIndObj* rec = Records_.Add();
    rec->ObjNum = num;
    rec->Compressed = true;
    rec->StreamObjNum = where.first;
    rec->StreamIndex = where.second;
    HighestRecordNum_ = std::max(HighestRecordNum_, num);
  }
  RebuildNumberIndex();
}

// Without a "trailer" keyword, the last cross-reference stream in the file
// still holds the trailer's entries in its dictionary.
TPDFDictionary* TPDFDocument::TrailerFromXRefStream() {
  std::string headBytes;
  int tries = 0;
  for (size_t i = Records_.size(); i-- > 0 && tries < kMaxRepairTries;) {
    TPDFIndObj* rec = Records_[i];
    if (rec->Compressed || rec->Offset <= 0 || rec->TextLength <= 0 || rec->Offset >= Text_.Size()) continue;
    if (RecordHead(Text_, rec, headBytes).find("/XRef") == std::string_view::npos) continue;
    ++tries;
    // Cross-reference streams are stored in clear; the trailer made from this
    // one shares its values, which must not be decrypted later.
    rec->Decrypted = true;
    TPDFStream* s = As<TPDFStream>(GetObject(rec));
    if (!s || DictGetType(s->Dictionary) != "XRef") {
      rec->Decrypted = false;
      continue;
    }
    TPDFDictionary* t = Objects_.CreateDictionary();
    for (const auto& e : s->Dictionary->EntryVector()) {
      std::string_view k = e.Key->Value;
      if (k == "Type" || k == "W" || k == "Index" || k == "Prev" || k == "Length" || k == "Filter" ||
          k == "DecodeParms")
        continue;
      t->SetValue(k, e.Value);
    }
    return t;
  }
  return nullptr;
}

// An object of the standard security handler: /Filter /Standard with /O and /U.
bool TPDFDocument::HoldsEncryptionDictionary() {
  constexpr std::string_view kKey = "/Standard";
  const int64_t n = static_cast<int64_t>(kKey.size());
  int tries = 0;
  for (int64_t p = Text_.Find(kKey, 0); p >= 0 && tries < kMaxRepairTries; p = Text_.Find(kKey, p + n)) {
    if (!NameEndsAt(Text_, p + n)) continue;  // /StandardEncoding
    ++tries;
    TPDFIndObj* holder = RecordAtOffset(p);
    TPDFDictionary* d = holder ? As<TPDFDictionary>(GetObject(holder)) : nullptr;
    if (d && DictGetName(d, "Filter", true) == "Standard" && d->Get("O") && d->Get("U")) return true;
  }
  return false;
}

// Nothing names the information dictionary of a file without a trailer. The
// last dictionary that is one by its own keys stands in: a producer, creator
// or date given as a string, and neither /Type nor /Subtype (the annotations,
// signatures and others that hold such keys carry one of them).
void TPDFDocument::RecoverInfo() {
  TPDFIndObj* best = nullptr;
  for (std::string_view key : {"/Producer", "/Creator", "/CreationDate", "/ModDate"}) {
    int tries = 0;
    for (int64_t p = Text_.RFind(key); p >= 0 && tries < kMaxRepairTries;
         p = p ? Text_.RFind(key, p - 1) : TFileText::npos, ++tries) {
      if (!NameEndsAt(Text_, p + static_cast<int64_t>(key.size()))) continue;
      TPDFIndObj* holder = RecordAtOffset(p);
      if (!holder || (best && holder->Offset <= best->Offset)) break;
      TPDFDictionary* d = As<TPDFDictionary>(GetObject(holder));
      if (!d || d->Get("Type") || d->Get("Subtype") || !As<TPDFString>(DictGet(d, key.substr(1), true))) continue;
      best = holder;
      break;
    }
  }
  if (best) Trailer_->SetValue("Info", Objects_.CreateIndRef(best->ObjNum, best->GenNum));
}

// A rebuilt file may end with a trailer that names no catalog (a linearized
// file's last trailer holds only /Size), or have no trailer at all. Other
// readers then look further: an earlier trailer, else a catalog object,
// preferring one whose page tree can be read, else one that is at least a catalog.
void TPDFDocument::RepairRoot() {
  auto level = [](TPDFObject* root) {
    TPDFDictionary* d = As<TPDFDictionary>(root);
    if (!d) return 0;
    return As<TPDFDictionary>(DictGet(d, "Pages", true)) ? 2 : 1;
  };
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
  // A hostile file may repeat these keywords without end; real files hold a few.
  int tries = 0;
  std::string dictBytes;
  for (int64_t t = Text_.RFind("trailer"); t >= 0 && tries < kMaxRepairTries;
       t = t ? Text_.RFind("trailer", t - 1) : TFileText::npos, ++tries) {
    const int64_t open = Text_.Find("<<", t);
    if (open < 0) continue;
    TPDFDictionary* d = As<TPDFDictionary>(Objects_.ParseText(Text_.Slice(open, 4096, dictBytes)));
    if (!d) continue;
    int l = level(DictGet(d, "Root", true));
    if (l == 2) return adoptTrailer(d);
    if (l == 1 && !fallbackTrailer) fallbackTrailer = d;
  }
  auto adoptCatalog = [&](TPDFIndObj* holder) {
    Trailer_->SetValue("Root", Objects_.CreateIndRef(holder->ObjNum, holder->GenNum));
  };
  tries = 0;
  for (int64_t c = Text_.Find("/Catalog", 0); c >= 0 && tries < kMaxRepairTries;
       c = Text_.Find("/Catalog", c + 8), ++tries) {
    TPDFIndObj* holder = RecordAtOffset(c);
    TPDFDictionary* d = holder ? As<TPDFDictionary>(GetObject(holder)) : nullptr;
    if (!d || DictGetType(d) != "Catalog") continue;
    if (level(d) == 2) return adoptCatalog(holder);
    if (!fallbackCatalog) fallbackCatalog = holder;
  }
  // Catalogs kept in object streams, which the text does not show.
  for (size_t i = 0; i < Records_.size(); ++i) {
    TPDFIndObj* holder = Records_[i];
    if (!holder->Compressed) continue;
    TPDFDictionary* d = As<TPDFDictionary>(GetObject(holder));
    if (!d || DictGetType(d) != "Catalog") continue;
    if (level(d) == 2) return adoptCatalog(holder);
    if (!fallbackCatalog) fallbackCatalog = holder;
  }
  if (current == 1) return;
  if (fallbackTrailer) return adoptTrailer(fallbackTrailer);
  if (fallbackCatalog) adoptCatalog(fallbackCatalog);
}

// The holder of a byte offset: the record that starts last at or before it.
TPDFIndObj* TPDFDocument::RecordAtOffset(int64_t Offset) {
  if (ByOffsetFor_ != Records_.size()) {
    ByOffset_.clear();
    for (size_t i = 0; i < Records_.size(); ++i)
      if (!Records_[i]->Compressed && Records_[i]->Offset > 0) ByOffset_.push_back(Records_[i]);
    std::stable_sort(ByOffset_.begin(), ByOffset_.end(),
                     [](const TPDFIndObj* a, const TPDFIndObj* b) { return a->Offset < b->Offset; });
    ByOffsetFor_ = Records_.size();  // records made in memory later have no offset
  }
  auto it = std::upper_bound(ByOffset_.begin(), ByOffset_.end(), Offset,
                             [](int64_t off, const TPDFIndObj* r) { return off < r->Offset; });
  return it == ByOffset_.begin() ? nullptr : *(it - 1);
}

// The catalog names a page tree root that cannot be read (or there is no
// catalog): a flat root over the page objects found in the file stands in
// for it, in file order (those in object streams at their stream's place).
TPDFDictionary* TPDFDocument::RebuildPagesRoot() {
  struct TFound {
    int64_t Offset;
    int32_t Index;
    TPDFIndObj* Record;
  };
  std::vector<TFound> pages;
  std::unordered_set<TPDFIndObj*> seen;
  for (int64_t p = Text_.Find("/Page", 0); p >= 0; p = Text_.Find("/Page", p + 5)) {
    const int after = Text_.ByteAt(p + 5);
    if (after >= 0 && (std::isalnum(after) || after == '#')) continue;
    TPDFIndObj* holder = RecordAtOffset(p);
    if (!holder || seen.count(holder)) continue;
    TPDFDictionary* d = As<TPDFDictionary>(GetObject(holder));
    if (!d || DictGetType(d) != "Page") continue;
    seen.insert(holder);
    pages.push_back({holder->Offset, -1, holder});
  }
  for (size_t i = 0; i < Records_.size(); ++i) {
    TPDFIndObj* rec = Records_[i];
    if (!rec->Compressed) continue;
    TPDFDictionary* d = As<TPDFDictionary>(GetObject(rec));
    if (!d || DictGetType(d) != "Page") continue;
    TPDFIndObj* stream = FindIndObj(rec->StreamObjNum);
    pages.push_back({stream ? stream->Offset : 0, rec->StreamIndex, rec});
  }
  if (pages.empty()) return nullptr;
  std::stable_sort(pages.begin(), pages.end(), [](const TFound& a, const TFound& b) {
    return a.Offset != b.Offset ? a.Offset < b.Offset : a.Index < b.Index;
  });
  TPDFDictionary* root = Objects_.CreateDictionary();
  TPDFArray* kids = Objects_.CreateArray();
  for (const TFound& f : pages) kids->Add(Objects_.CreateIndRef(f.Record->ObjNum, f.Record->GenNum));
  root->SetValue("Type", Objects_.GetName("Pages"));
  root->SetValue("Kids", kids);
  root->SetValue("Count", Objects_.CreateNumeric(static_cast<double>(pages.size())));
  TPDFIndObj* rec = AddIndirect(root);
  GetRoot()->SetValue("Pages", Objects_.CreateIndRef(rec->ObjNum, rec->GenNum));
  return root;
}

}  // namespace pagelore
