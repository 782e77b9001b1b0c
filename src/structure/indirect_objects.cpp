// Indirect-object records of TPDFDocument: building them from the
// cross-reference entries, lookup by number, lazy loading, object streams,
// new objects made in memory.
#include <algorithm>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "structure/document.h"
#include "structure/indirect_reader.h"
#include "structure/numbers.h"
#include "structure/parser.h"
#include "structure/raw_analyser.h"
#include "structure/stream_decode.h"

namespace pagelore {

namespace {

// Loading an object may load others (a /Length reference, an object stream);
// a hostile file can chain these, so nesting stops here.
constexpr int kMaxLoadDepth = 64;
// The first piece of an object read from a file in pieces.
constexpr int64_t kFirstPiece = 4096;
// The header check reads a file in pieces this much at a time.
constexpr int64_t kHeaderCheckStretch = int64_t(256) << 10;

}  // namespace

// True when Piece (the bytes at an entry's offset less one) shows an object
// header, as the table's check asks.
static inline bool ShowsObjectKeyword(std::string_view Piece) {
#ifdef __SSE2__
  // The usual whole sixteen bytes: every place of the keyword at once.
  if (Piece.size() == 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Piece.data()));
    const unsigned o = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('o'))));
    const unsigned b = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('b'))));
    const unsigned j = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('j'))));
    return (o & (b >> 1) & (j >> 2)) != 0;
  }
#endif
  return Piece.find("obj") != std::string_view::npos;
}

bool TPDFDocument::BuildObjectListInOrder(bool& Valid) {
  // The usual table: entries at strictly rising offsets (seen as they came),
  // sections after them all. The sorted order is then the entries' own order
  // and no two share an offset, so the records only need their lengths, as
  // BuildObjectList gives them.
  if (!RecordsRise_ || RecordsLastKey_ <= 0) return false;
  const int64_t last = RecordsLastKey_;
  int64_t sectionsFrom = INT64_MAX;  // the first section in file order
  int64_t previous = -1;
  for (int64_t at : SectionOffsets_) {
    at = std::max<int64_t>(at, 0);
    if (at < previous || at <= last) return false;
    previous = at;
    sectionsFrom = std::min(sectionsFrom, at);
  }
  const int64_t textSize = Text_.Size();
  if (SectionOffsets_.empty()) sectionsFrom = textSize;
  const int64_t stretch = Text_.Held() ? textSize : kHeaderCheckStretch;
  std::string_view piece;
  int64_t pieceAt = 0;
  bool valid = true;
  ByOffset_.clear();
  ByOffsetFor_ = SIZE_MAX;
  HighestRecordNum_ = 0;
  // The number index is filled on the way; it is sorted afterwards only when
  // the numbers do not rise with the offsets.
  const size_t count = Records_.size();
  IndexNumbers_.resize(count);
  IndexPositions_.resize(count);
  bool numbersRise = true;
  // An entry of a negative generation bounds the one before it but has no
  // record: the records after it move down.
  TPDFIndObj* kept = nullptr;
  size_t keep = 0;
  for (size_t i = 0; i < count; ++i) {
    TPDFIndObj* rec = Records_[i];
    const int64_t at = rec->Compressed ? 0 : std::max<int64_t>(rec->Offset, 0);
    if (kept) kept->TextLength = at - kept->Offset;
    kept = nullptr;
    if (valid && at > 0) {
      const int64_t from = at - 1;
      if (from >= textSize) {
        valid = false;
      } else {
        const int64_t want = std::min<int64_t>(16, textSize - from);
        if (from < pieceAt || from + want > pieceAt + static_cast<int64_t>(piece.size())) {
          piece = Text_.Peek(from, std::max(stretch, want));
          pieceAt = from;
        }
        valid = ShowsObjectKeyword(piece.substr(static_cast<size_t>(from - pieceAt), static_cast<size_t>(want)));
      }
    }
    if (rec->GenNum < 0) continue;
    if (keep != i) *Records_[keep] = *rec;
    kept = Records_[keep];
    const int32_t num = kept->ObjNum;
    if (keep > 0 && num <= IndexNumbers_[keep - 1]) numbersRise = false;
    IndexNumbers_[keep] = num;
    IndexPositions_[keep] = static_cast<int32_t>(keep);
    ++keep;
    HighestRecordNum_ = std::max(HighestRecordNum_, num);
  }
  if (kept) kept->TextLength = sectionsFrom - kept->Offset;
  Records_.Truncate(keep);
  if (numbersRise) {
    IndexNumbers_.resize(keep);
    IndexPositions_.resize(keep);
    LowAdded_.clear();
    NextFreeNum_ = 1;
    NextFreeAt_ = 0;
  } else {
    RebuildNumberIndex();
  }
  Valid = valid;
  return true;
}

void TPDFDocument::EntriesFromRecords() {
  Entries_.clear();
  Entries_.reserve(Records_.size());
  for (size_t i = 0; i < Records_.size(); ++i) {
    const TPDFIndObj* r = Records_[i];
    TXRefEntry e;
    e.ObjNum = r->ObjNum;
    if (r->Compressed) {
      e.SetStream(r->StreamObjNum, r->StreamIndex);
    } else {
      e.GenNum = r->GenNum;
      e.Offset = r->Offset;
    }
    Entries_.push_back(e);
  }
}

bool TPDFDocument::BuildObjectList() {
  // Entries in use and section offsets in file order: an entry by its index,
  // a section by its index in SectionOffsets_ as -1 - index; each with its
  // offset as the order takes it.
  struct TPlace {
    int64_t Key;
    int32_t Index;
  };
  std::vector<TPlace> order;
  order.reserve(SectionOffsets_.size() + Entries_.size());
  bool anyOffset = false;
  for (size_t i = 0; i < Entries_.size(); ++i) {
    const TXRefEntry& e = Entries_[i];
    if (!e.InUse) continue;
    const int64_t at = e.FileOffset();
    order.push_back({at < 0 ? 0 : at, static_cast<int32_t>(i)});
    if (at > 0) anyOffset = true;
  }
  // Sections after the entries: entries keep their order among themselves
  // and sections are alike, so the sorted order is the same, and a file
  // written front to back (its table last) is in order already.
  for (size_t k = 0; k < SectionOffsets_.size(); ++k) {
    const int64_t at = SectionOffsets_[k];
    order.push_back({at < 0 ? 0 : at, -1 - static_cast<int32_t>(k)});
  }
  if (!anyOffset) return false;
  // Section markers sort before entries at the same offset, so that an object
  // that is itself a cross-reference stream keeps its text.
  auto before = [](const TPlace& a, const TPlace& b) {
    if (a.Key != b.Key) return a.Key < b.Key;
    return (a.Index < 0) > (b.Index < 0);
  };
  if (!std::is_sorted(order.begin(), order.end(), before)) std::stable_sort(order.begin(), order.end(), before);
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    TPlace& a = order[i];
    TPlace& b = order[i + 1];
    if (a.Index >= 0 && b.Index >= 0 && a.Key == b.Key &&
        Entries_[static_cast<size_t>(b.Index)].ObjNum < Entries_[static_cast<size_t>(a.Index)].ObjNum)
      std::swap(a, b);
  }
  // Every offset must show an object header: the table is trusted only then.
  // In file order, and a long stretch at a time, so that a file read in
  // pieces is read front to back once.
  const int64_t textSize = Text_.Size();
  const int64_t stretch = Text_.Held() ? textSize : kHeaderCheckStretch;
  std::string_view piece;
  int64_t pieceAt = 0;
  bool valid = true;
  for (const TPlace& p : order) {
    if (p.Index < 0 || p.Key <= 0) continue;
    const int64_t from = p.Key - 1;
    if (from >= textSize) {
      valid = false;
      break;
    }
    const int64_t want = std::min<int64_t>(16, textSize - from);
    if (from < pieceAt || from + want > pieceAt + static_cast<int64_t>(piece.size())) {
      piece = Text_.Peek(from, std::max(stretch, want));
      pieceAt = from;
    }
    const std::string_view head = piece.substr(static_cast<size_t>(from - pieceAt), static_cast<size_t>(want));
    if (!ShowsObjectKeyword(head)) {
      valid = false;
      break;
    }
  }
  Records_.clear();
  ByOffset_.clear();
  ByOffsetFor_ = SIZE_MAX;
  HighestRecordNum_ = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i].Index < 0) continue;
    const TXRefEntry& e = Entries_[static_cast<size_t>(order[i].Index)];
    if (!e.InUse || e.GenNum < 0) continue;
    int64_t boundary = i + 1 < order.size() ? order[i + 1].Key : textSize;
    TPDFIndObj* rec = Records_.Add();
    rec->ObjNum = e.ObjNum;
    rec->GenNum = e.GenNum;
    rec->Offset = e.FileOffset();
    rec->TextLength = boundary - rec->Offset;
    rec->Compressed = e.Compressed;
    if (e.Compressed) {
      rec->StreamObjNum = e.StreamObjNum();
      rec->StreamIndex = e.StreamIndex();
    }
    HighestRecordNum_ = std::max(HighestRecordNum_, e.ObjNum);
  }
  RebuildNumberIndex();
  return valid;
}

void TPDFDocument::RebuildNumberIndex() {
  LowAdded_.clear();
  NextFreeNum_ = 1;
  NextFreeAt_ = 0;
  const size_t n = Records_.size();
  IndexNumbers_.resize(n);
  IndexPositions_.resize(n);
  bool strictly = true;
  for (size_t k = 0; k < n; ++k) {
    const int32_t num = Records_[k]->ObjNum;
    IndexNumbers_[k] = num;
    IndexPositions_[k] = static_cast<int32_t>(k);
    if (k > 0 && num <= IndexNumbers_[k - 1]) strictly = false;
  }
  // Shell sort with gaps n/2, then /2.2 rounded: which of several records of one
  // number comes first (possible after recovery) is what this order gives.
  if (n < 2) return;
  // Strictly ascending already (the usual case after a clean read): nothing to move.
  if (strictly) return;
  size_t gap = n / 2;
  while (gap > 0) {
    for (size_t i = gap; i < n; ++i) {
      int32_t num = IndexNumbers_[i];
      int32_t pos = IndexPositions_[i];
      size_t j = i;
      while (j >= gap && IndexNumbers_[j - gap] > num) {
        IndexNumbers_[j] = IndexNumbers_[j - gap];
        IndexPositions_[j] = IndexPositions_[j - gap];
        j -= gap;
      }
      IndexNumbers_[j] = num;
      IndexPositions_[j] = pos;
    }
    if (gap == 1) break;
    size_t next = static_cast<size_t>(RoundHalfEven(static_cast<double>(gap) / 2.2));
    gap = next < 1 ? 1 : next;
  }
}

TPDFIndObj* TPDFDocument::FindIndObj(int32_t ObjNum) const {
  auto it = std::lower_bound(IndexNumbers_.begin(), IndexNumbers_.end(), ObjNum);
  if (it == IndexNumbers_.end() || *it != ObjNum) {
    if (LowAdded_.empty()) return nullptr;
    auto low = LowAdded_.find(ObjNum);
    return low == LowAdded_.end() ? nullptr : Records_[static_cast<size_t>(low->second)];
  }
  return Records_[static_cast<size_t>(IndexPositions_[static_cast<size_t>(it - IndexNumbers_.begin())])];
}

TPDFObjectStream* TPDFDocument::LoadObjectStream(TPDFIndObj* Holder) {
  TPDFStream* s = As<TPDFStream>(GetObject(Holder));
  if (!s || DictGetType(s->Dictionary) != "ObjStm") return nullptr;
  if (s->LinkedObject) return s->LinkedObject;
  auto rec = std::make_unique<TPDFObjectStream>();
  TPDFNumeric* first = As<TPDFNumeric>(s->Dictionary->Get("First"));
  TPDFNumeric* count = As<TPDFNumeric>(s->Dictionary->Get("N"));
  rec->First = first ? RoundToInt32Wrap(first->Value) : 0;
  rec->N = count ? RoundToInt32Wrap(count->Value) : 0;
  rec->Data = DecodeStream(s, kMaxObjectStreamBytes - ObjectStreamBytes_);
  ObjectStreamBytes_ += rec->Data.size();
  if (rec->First > 0) {
    std::string wrapped = "[ ";
    wrapped.append(rec->Data, 0, std::min(rec->Data.size(), static_cast<size_t>(rec->First)));
    wrapped += " ]";
    rec->IndexArray = As<TPDFArray>(Objects_.ParseText(wrapped));
  }
  TPDFObjectStream* os = rec.get();
  s->LinkedObject = os;
  // Decoded once for the document: the stream and its index stay with it.
  Objects_.Keep(s);
  Objects_.Keep(rec->IndexArray);
  ObjectStreams_.push_back(std::move(rec));
  return os;
}

std::string_view TPDFDocument::GetObjectText(TPDFIndObj* R, std::string& Storage) {
  if (!R->Compressed) {
    if (R->Offset <= 0 || R->TextLength <= 0 || R->Offset >= Text_.Size()) return {};
    return Text_.Slice(R->Offset, R->TextLength, Storage);
  }
  std::string header = IntText(R->ObjNum) + " " + IntText(R->GenNum) + " obj\r";
  Storage = header + "null\rendobj";
  std::string_view fallback = Storage;
  TPDFIndObj* holder = FindIndObj(R->StreamObjNum);
  if (!holder || holder == R) return fallback;
  TPDFObjectStream* os = LoadObjectStream(holder);
  if (!os) return fallback;
  if (os->First <= 0 || os->N <= 0 || R->StreamIndex < 0 || R->StreamIndex >= os->N || !os->IndexArray ||
      static_cast<int64_t>(os->IndexArray->Count()) < 2 * static_cast<int64_t>(os->N))
    return fallback;
  int64_t at = 2 * static_cast<int64_t>(R->StreamIndex);
  TPDFNumeric* num = As<TPDFNumeric>(os->IndexArray->Items(at));
  TPDFNumeric* rel = As<TPDFNumeric>(os->IndexArray->Items(at + 1));
  if (!num || num->Value != static_cast<double>(R->ObjNum) || !rel) return fallback;
  int64_t r = rel->AsInteger();
  int64_t end = static_cast<int64_t>(os->Data.size());
  if (R->StreamIndex < os->N - 1)
    if (TPDFNumeric* next = As<TPDFNumeric>(os->IndexArray->Items(at + 3))) end = next->AsInteger();
  int64_t start = static_cast<int64_t>(os->First) + r;
  int64_t len = end - r;
  std::string text = header;
  if (start >= 0 && start < static_cast<int64_t>(os->Data.size()) && len > 0) {
    size_t take = static_cast<size_t>(std::min<int64_t>(len, static_cast<int64_t>(os->Data.size()) - start));
    // The objects of a stream share its bytes once over; offsets that make
    // every object claim the whole stream would read it again for each one.
    if (os->Served + take > 2 * os->Data.size() + 65536) return fallback;
    os->Served += take;
    text.append(os->Data, static_cast<size_t>(start), take);
  }
  Storage = std::move(text);
  return Storage;
}

TPDFObject* TPDFDocument::ReadFromFile(TPDFIndObj* R, const TLengthResolver& Resolver, std::string& Storage,
                                       std::string_view& Text) {
  Text = {};
  if (R->Offset <= 0 || R->TextLength <= 0 || R->Offset >= Text_.Size())
    return ReadIndirectObject(Objects_, Resolver, Text, R->ObjNum, R->GenNum);
  // Most objects are a few hundred bytes; a stream's data waits for its
  // reader, so only its dictionary needs reading here.
  TObjectRegion region{{}, &Text_, R->Offset, std::min(R->TextLength, Text_.Size() - R->Offset)};
  for (int64_t want = std::min<int64_t>(region.Length, kFirstPiece);; want = std::min(region.Length, want * 8)) {
    region.Head = Text = Text_.Slice(R->Offset, want, Storage);
    if (TPDFObject* o = ReadIndirectObject(Objects_, Resolver, region, R->ObjNum, R->GenNum)) return o;
  }
}

TPDFObject* TPDFDocument::GetObject(TPDFIndObj* R) {
  if (!R) return nullptr;
  const bool fresh = !R->Loaded;
  if (fresh) {
    if (LoadDepth_ >= kMaxLoadDepth) return nullptr;  // too deep now; a shallower request may load it
    R->Loaded = true;
    ++LoadDepth_;
    struct DepthGuard {
      int& d;
      ~DepthGuard() { --d; }
    } guard{LoadDepth_};
    std::string storage;
    TLengthResolver resolver{&TPDFDocument::FetchForLength, this};
    if (R->Compressed || Text_.Held()) {
      std::string_view text = GetObjectText(R, storage);
      if (R->Compressed) R->Decrypted = true;
      // A slice of the file text lives as long as the objects: streams keep a
      // view of their bytes there instead of a copy.
      const TStreamData data = R->Compressed ? TStreamData::Copied : TStreamData::Borrowed;
      R->Object = ReadIndirectObject(Objects_, resolver, text, R->ObjNum, R->GenNum, data);
      // An offset a few bytes off (a table written for another version of the
      // file): the object is where the scan finds its header.
      if (!R->Compressed && Is<TPDFNull>(R->Object) && !IndirectHeaderMatches(text, R->ObjNum, R->GenNum) &&
          RelocateRecord(R)) {
        text = GetObjectText(R, storage);
        R->Object = ReadIndirectObject(Objects_, resolver, text, R->ObjNum, R->GenNum, data);
      }
    } else {
      std::string_view text;
      R->Object = ReadFromFile(R, resolver, storage, text);
      if (Is<TPDFNull>(R->Object) && !IndirectHeaderMatches(text, R->ObjNum, R->GenNum) && RelocateRecord(R))
        R->Object = ReadFromFile(R, resolver, storage, text);
    }
  }
  if (R->Object && (Objects_.TransientMode() || Objects_.IsTransient(R->Object))) NoteLoad(R, fresh);
  if (!R->Decrypted) DecryptObject(R);
  return R->Object;
}

void TPDFDocument::NoteLoad(TPDFIndObj* R, bool Fresh) {
  if (!Objects_.TransientMode()) {
    // Read outside page work (the outline, information): it stays, also when
    // page work read it first.
    if (Objects_.IsTransient(R->Object)) Objects_.Keep(R->Object);
    return;
  }
  if (!Fresh || R->OfPageWork) return;
  // Read again by another page than the one that freed it: something pages
  // share (resources, a form on every page), kept from now on.
  if (R->FreedAfter != 0 && R->FreedAfter != ScopePage_) {
    Objects_.Keep(R->Object);
    return;
  }
  R->OfPageWork = true;
  ScopeRecords_.push_back(R);
}

void TPDFDocument::BeginPageWork(int32_t Page) {
  if (!PageScopeOpen_) {
    PageScopeOpen_ = true;
    ScopePage_ = Page;
    ScopeRecords_.clear();
    RecordsAtScope_ = Records_.size();
    HighestAtScope_ = HighestRecordNum_;
    NextFreeNumAtScope_ = NextFreeNum_;
    NextFreeAtAtScope_ = NextFreeAt_;
  }
  Objects_.SetTransient(true);
}

void TPDFDocument::ReleasePage() {
  if (!PageScopeOpen_) return;
  PageScopeOpen_ = false;
  Objects_.SetTransient(false);
  try {
    Objects_.MarkDoomed();
    if (PageTree_) PageTree_->ForgetDoomed(Objects_);
    if (TextCache_) TextCache_->ForgetDoomed(Objects_);
    for (TPDFIndObj* R : ScopeRecords_) {
      R->OfPageWork = false;
      if (!R->Object || !Objects_.IsDoomed(R->Object)) continue;
      // A page is read for its type by the lookups of the pages around it;
      // that says nothing of what pages share.
      if (!R->Made && DictGetType(As<TPDFDictionary>(R->Object)) != "Page") R->FreedAfter = ScopePage_;
      R->Object = nullptr;
      R->Loaded = false;
      R->Decrypted = false;
    }
    // Objects made by the page work that nothing kept: their numbers are
    // free again, so every request on a page makes the same ones.
    while (Records_.size() > RecordsAtScope_) {
      TPDFIndObj* last = Records_[Records_.size() - 1];
      if (!last->Made || last->Object) break;
      if (LowAdded_.erase(last->ObjNum) == 0 && !IndexNumbers_.empty()) {
        IndexNumbers_.pop_back();
        IndexPositions_.pop_back();
      }
      Records_.PopBack();
    }
    if (Records_.size() == RecordsAtScope_) {
      HighestRecordNum_ = HighestAtScope_;
      NextFreeNum_ = NextFreeNumAtScope_;
      NextFreeAt_ = NextFreeAtAtScope_;
    }
    Objects_.FreeDoomed();
  } catch (...) {
    // No room to work out what goes: everything stays.
    Objects_.KeepTransient();
  }
  ScopeRecords_.clear();
}

bool TPDFDocument::RelocateRecord(TPDFIndObj* R) {
  if (!HeadersScanned_) {
    HeadersScanned_ = true;
    TRawAnalyser scan;
    scan.Scan(Text_);
    FoundHeaders_.reserve(static_cast<size_t>(scan.ObjectCount()));
    for (int32_t i = 0; i < scan.ObjectCount(); ++i)
      FoundHeaders_.push_back({scan.ObjNumAt(i), scan.GenNumAt(i), scan.LocationAt(i)});
    FoundByNumber_.resize(FoundHeaders_.size());
    for (uint32_t i = 0; i < FoundByNumber_.size(); ++i) FoundByNumber_[i] = i;
    std::stable_sort(FoundByNumber_.begin(), FoundByNumber_.end(),
                     [&](uint32_t a, uint32_t b) { return FoundHeaders_[a].ObjNum < FoundHeaders_[b].ObjNum; });
  }
  auto first = std::lower_bound(FoundByNumber_.begin(), FoundByNumber_.end(), R->ObjNum,
                                [&](uint32_t i, int32_t num) { return FoundHeaders_[i].ObjNum < num; });
  int64_t best = -1, bestDistance = INT64_MAX;
  for (auto it = first; it != FoundByNumber_.end() && FoundHeaders_[*it].ObjNum == R->ObjNum; ++it) {
    const TFoundHeader& h = FoundHeaders_[*it];
    if (h.GenNum != R->GenNum || h.Location == R->Offset) continue;
    const int64_t distance = h.Location > R->Offset ? h.Location - R->Offset : R->Offset - h.Location;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = *it;
    }
  }
  if (best < 0) return false;
  const size_t at = static_cast<size_t>(best);
  const int64_t end = at + 1 < FoundHeaders_.size() ? FoundHeaders_[at + 1].Location : Text_.Size();
  R->Offset = FoundHeaders_[at].Location;
  R->TextLength = end - R->Offset;
  ByOffsetFor_ = SIZE_MAX;  // the offset index is stale now
  return true;
}

TPDFObject* TPDFDocument::FetchForLength(void* Context, int32_t ObjNum) {
  TPDFDocument* d = static_cast<TPDFDocument*>(Context);
  return d->GetObject(d->FindIndObj(ObjNum));
}

TPDFObject* TPDFDocument::ObjectByNumber(int32_t ObjNum) {
  return GetObject(FindIndObj(ObjNum));
}

TPDFObject* TPDFDocument::ResolveByNumber(void* Context, TPDFIndRef*, int32_t ObjNum, int32_t) {
  TPDFDocument* d = static_cast<TPDFDocument*>(Context);
  return d->GetObject(d->FindIndObj(ObjNum));
}

TPDFIndObj* TPDFDocument::AddIndirect(TPDFObject* Obj) {
  if (!Is<TPDFNumeric>(Trailer_->Get("Size"))) Trailer_->SetValue("Size", Objects_.CreateNumeric(1));
  int32_t a = HighestRecordNum_;
  // The number above every other, or when a file already uses the highest
  // number there is, the lowest free one.
  int32_t num = a + (a < INT32_MAX ? 1 : 0);
  const bool low = a == INT32_MAX;
  if (low) {
    // Free numbers are taken in rising order and none is freed again, so the
    // search goes on from where the last one ended.
    num = NextFreeNum_;
    while (NextFreeAt_ < IndexNumbers_.size() && IndexNumbers_[NextFreeAt_] <= num && num < INT32_MAX) {
      if (IndexNumbers_[NextFreeAt_] == num) ++num;
      ++NextFreeAt_;
    }
    NextFreeNum_ = num < INT32_MAX ? num + 1 : num;
  }
  TPDFIndObj* raw = Records_.Add();
  raw->ObjNum = num;
  raw->GenNum = 0;
  raw->Object = Obj;
  if (Obj) Obj->MarkIndirect(num, 0);
  raw->Loaded = true;
  raw->Decrypted = true;
  raw->Made = true;
  if (Objects_.TransientMode()) {
    raw->OfPageWork = true;
    ScopeRecords_.push_back(raw);
  }
  HighestRecordNum_ = std::max(a, num);
  const int32_t position = static_cast<int32_t>(Records_.size() - 1);
  if (low) {
    // Kept beside the sorted index: inserting into its middle would cost its length for every new object.
    LowAdded_.emplace(num, position);
  } else {
    // The new number is above every other, so the sorted index only grows at its end.
    IndexNumbers_.push_back(num);
    IndexPositions_.push_back(position);
  }
  if (TPDFNumeric* size = As<TPDFNumeric>(Trailer_->Get("Size"))) size->Value = static_cast<double>(a) + 2;
  return raw;
}

void TPDFDocument::MakeIndirectCallback(void* Context, TPDFObject*, TPDFObject* Obj, int32_t& ObjNum, int32_t& GenNum) {
  TPDFIndObj* rec = static_cast<TPDFDocument*>(Context)->AddIndirect(Obj);
  ObjNum = rec->ObjNum;
  GenNum = rec->GenNum;
}

}  // namespace pagelore
