#include "structure/pdf_object.h"

#include "filters/flate.h"
#include "structure/numbers.h"
#include "structure/pdf_structure.h"
#include "structure/stream_decode.h"
#include "structure/text_string.h"

namespace pagelore {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

// Holder counts are kept by the containers below.
struct HolderAccess {
  static void Hold(TPDFObject* o) {
    if (o) ++o->HolderCount_;
  }
  static void Unhold(TPDFObject* o) {
    if (o && o->HolderCount_ > 0) --o->HolderCount_;
  }
};

namespace {
inline void Hold(TPDFObject* o) {
  HolderAccess::Hold(o);
}
inline void Unhold(TPDFObject* o) {
  HolderAccess::Unhold(o);
}
}  // namespace

// ---- TPDFObject -------------------------------------------------------------

void TPDFObject::Release() {
  Owner->ReleaseObject(this);
}
void TPDFObject::ShiftObjectNumbers(int32_t) {}
bool TPDFObject::RefersTo(const TPDFObject*) const {
  return false;
}

// ---- scalars ------------------------------------------------------------------

void TPDFNull::SaveToText(std::string& Text) const {
  Text += "null";
}

void TPDFBoolean::SaveToText(std::string& Text) const {
  Text += Value ? "true" : "false";
}

int64_t TPDFNumeric::AsInteger() const {
  return RoundToInt64(Value);
}

void TPDFNumeric::SaveToText(std::string& Text) const {
  Text += DecimalText(Value, Owner ? Owner->DecimalPlaces : 4);
}

void TPDFName::SaveToText(std::string& Text) const {
  Text += '/';
  for (unsigned char c : Value) {
    bool escape = c <= 32 || c >= 127;
    switch (c) {
      case '#':
      case '%':
      case '(':
      case ')':
      case '/':
      case '<':
      case '>':
      case '[':
      case ']':
      case '{':
      case '}': escape = true; break;
      default: break;
    }
    if (escape) {
      Text += '#';
      Text += kHex[c >> 4];
      Text += kHex[c & 15];
    } else {
      Text += static_cast<char>(c);
    }
  }
}

void TPDFString::SaveToText(std::string& Text) const {
  if (HexForm) {
    Text += '<';
    for (unsigned char c : Value) {
      Text += kHex[c >> 4];
      Text += kHex[c & 15];
    }
    Text += '>';
    return;
  }
  Text += '(';
  for (char c : Value) {
    switch (c) {
      case '\b': Text += "\\b"; break;
      case '\t': Text += "\\t"; break;
      case '\n': Text += "\\n"; break;
      case '\f': Text += "\\f"; break;
      case '\r': Text += "\\r"; break;
      case '(': Text += "\\("; break;
      case ')': Text += "\\)"; break;
      case '\\': Text += "\\\\"; break;
      default: Text += c; break;
    }
  }
  Text += ')';
}

std::u16string TPDFString::AsUnicodeText() const {
  return DecodeTextString(Value);
}

void TPDFIndRef::SaveToText(std::string& Text) const {
  Text += IntText(ObjNum);
  Text += ' ';
  Text += IntText(GenNum);
  Text += " R";
}

// ---- TPDFArray ----------------------------------------------------------------

TPDFArray::~TPDFArray() = default;

void TPDFArray::SaveToText(std::string& Text) const {
  size_t lineStart = Text.rfind('\n');
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  Text += "[ ";
  for (TPDFObject* item : Items_) {
    if (item) item->SaveToText(Text);
    if (Text.empty() || Text.back() != '\n') Text += ' ';
    size_t nl = Text.rfind('\n');
    if (nl != std::string::npos && nl + 1 > lineStart) lineStart = nl + 1;
    if (Text.size() - lineStart > 80) {
      Text += '\n';
      lineStart = Text.size();
    }
  }
  Text += ']';
}

void TPDFArray::Release() {
  for (TPDFObject* item : Items_)
    if (item) Owner->ReleaseObject(item);
  Owner->ReleaseObject(this);
}

void TPDFArray::ShiftObjectNumbers(int32_t Delta) {
  for (TPDFObject* item : Items_)
    if (item) item->ShiftObjectNumbers(Delta);
}

bool TPDFArray::RefersTo(const TPDFObject* Obj) const {
  for (TPDFObject* item : Items_)
    if (item == Obj) return true;
  return false;
}

void TPDFArray::Add(TPDFObject* Obj) {
  Items_.push_back(Obj);
  Hold(Obj);
}

void TPDFArray::Reserve(int32_t N) {
  if (N > 0) Items_.reserve(Items_.size() + static_cast<size_t>(N));
}

void TPDFArray::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  TPDFObject* item = Items_[static_cast<size_t>(Index)];
  if (item) Owner->ReleaseObject(item);
  // The release above cannot free the item while this array still holds it.
  Items_.erase(Items_.begin() + Index);
  Unhold(item);
}

void TPDFArray::ReplaceItem(int32_t Index, TPDFObject* Ref) {
  if (Index < 0 || Index >= Count()) return;
  TPDFObject* old = Items_[static_cast<size_t>(Index)];
  if (old) Owner->ReleaseObject(old);
  Items_[static_cast<size_t>(Index)] = Ref;
  Hold(Ref);
  Unhold(old);
}

bool TPDFArray::AllNumeric() const {
  for (TPDFObject* item : Items_)
    if (!Is<TPDFNumeric>(item)) return false;
  return true;
}

// ---- TPDFDictionary -------------------------------------------------------------

TPDFDictionary::~TPDFDictionary() = default;

void TPDFDictionary::SaveToText(std::string& Text) const {
  bool multiLine = Entries_.size() > 1 || (Owner && Owner->MultiLineDictionaries);
  Text += "<<";
  Text += multiLine ? '\n' : ' ';
  for (const Entry& e : Entries_) {
    size_t mark = Text.size();
    if (e.Key && e.Value) {
      e.Key->SaveToText(Text);
      Text += ' ';
      e.Value->SaveToText(Text);
    } else {
      Text.resize(mark);
      Text += "% bug \n";
    }
    if (multiLine && Text.back() != '\n') Text += '\n';
  }
  if (!multiLine && Entries_.size() == 1) Text += ' ';
  Text += ">>\n";
}

void TPDFDictionary::Release() {
  for (const Entry& e : Entries_) {
    if (e.Key) e.Key->Release();
    if (e.Value) e.Value->Release();
  }
  Owner->ReleaseObject(this);
}

void TPDFDictionary::ShiftObjectNumbers(int32_t Delta) {
  for (const Entry& e : Entries_)
    if (e.Value) e.Value->ShiftObjectNumbers(Delta);
}

bool TPDFDictionary::RefersTo(const TPDFObject* Obj) const {
  for (const Entry& e : Entries_)
    if (e.Key == Obj || e.Value == Obj) return true;
  return false;
}

int32_t TPDFDictionary::IndexOfKey(std::string_view Key) const {
  if (Entries_.size() <= kIndexThreshold) {
    for (size_t i = 0; i < Entries_.size(); ++i)
      if (Entries_[i].Key && Entries_[i].Key->Value == Key) return static_cast<int32_t>(i);
    return -1;
  }
  if (!Index_) {
    Index_ = std::make_unique<KeyIndex>();
    Index_->reserve(Entries_.size());
    for (size_t i = 0; i < Entries_.size(); ++i)
      if (Entries_[i].Key) Index_->try_emplace(Entries_[i].Key->Value, static_cast<int32_t>(i));
  }
  auto it = Index_->find(Key);
  return it == Index_->end() ? -1 : it->second;
}

void TPDFDictionary::SetValue(std::string_view Key, TPDFObject* Value) {
  if (Value == this) return;
  Put(Owner->GetName(Key), Value);
}

void TPDFDictionary::PutParsed(TPDFName* Key, TPDFObject* Value) {
  Put(Key, Value);
}

void TPDFDictionary::Put(TPDFName* Key, TPDFObject* Value) {
  int32_t i = IndexOfKey(Key->Value);
  if (i < 0) {
    AppendEntry(Key, Value);
    return;
  }
  // An existing key keeps its place and takes the new key object and value.
  Entry& e = Entries_[static_cast<size_t>(i)];
  Hold(Key);
  Hold(Value);
  Unhold(e.Key);
  Unhold(e.Value);
  e.Key = Key;
  e.Value = Value;
}

void TPDFDictionary::AppendEntry(TPDFName* Key, TPDFObject* Value) {
  Entries_.push_back({Key, Value});
  if (Index_ && Key) Index_->try_emplace(Key->Value, static_cast<int32_t>(Entries_.size() - 1));
  Hold(Key);
  Hold(Value);
}

void TPDFDictionary::Unlink(size_t Index) {
  Entry e = Entries_[Index];
  Entries_.erase(Entries_.begin() + static_cast<std::ptrdiff_t>(Index));
  Index_.reset();
  Unhold(e.Key);
  Unhold(e.Value);
}

void TPDFDictionary::RemoveKey(std::string_view Key) {
  int32_t i = IndexOfKey(Key);
  if (i >= 0) Unlink(static_cast<size_t>(i));
}

void TPDFDictionary::DeleteKey(std::string_view Key) {
  int32_t i = IndexOfKey(Key);
  if (i < 0) return;
  Entry e = Entries_[static_cast<size_t>(i)];
  if (Is<TPDFDictionary>(e.Value) || Is<TPDFArray>(e.Value)) e.Value->Release();
  if (e.Key && !IsCommonName(e.Key->Value)) Owner->ReleaseObject(e.Key);
  Unlink(static_cast<size_t>(i));
}

void TPDFDictionary::ClearEntries() {
  // Each release runs while this dictionary still holds the object, so only
  // objects some other path made free-standing can go; then the entries are dropped.
  for (const Entry& e : Entries_) {
    if (e.Key) Owner->ReleaseObject(e.Key);
    if (e.Value) Owner->ReleaseObject(e.Value);
  }
  std::vector<Entry> old;
  old.swap(Entries_);
  Index_.reset();
  for (const Entry& e : old) {
    Unhold(e.Key);
    Unhold(e.Value);
  }
}

void TPDFDictionary::AssignEntries(const TPDFDictionary* Source) {
  if (!Source || Source == this) return;
  const TPDFDictionary* from = Source;
  if (Source->Owner != Owner) {
    from = As<TPDFDictionary>(Owner->ParseText(Source->Text()));
    if (!from) return;
  }
  std::vector<Entry> copy = from->Entries_;
  for (const Entry& e : copy) {
    Hold(e.Key);
    Hold(e.Value);
  }
  for (const Entry& e : Entries_) {
    Unhold(e.Key);
    Unhold(e.Value);
  }
  Entries_ = std::move(copy);
  Index_.reset();
}

void TPDFDictionary::EntryAt(int32_t Index, TPDFName*& Key, TPDFObject*& Value) const {
  if (Index < 0 || Index >= EntryCount()) {
    Key = nullptr;
    Value = nullptr;
    return;
  }
  Key = Entries_[static_cast<size_t>(Index)].Key;
  Value = Entries_[static_cast<size_t>(Index)].Value;
}

// ---- TPDFStream -----------------------------------------------------------------

TPDFStream::TPDFStream(TPDFStructure* owner, TPDFDictionary* dict) : TPDFObject(owner, kClass), Dictionary(dict) {
  // The stream keeps its dictionary alive for as long as it lives itself.
  Hold(Dictionary);
}

TPDFStream::~TPDFStream() = default;

void TPDFStream::SaveToText(std::string& Text) const {
  // Read first: a decryption on first use sets /Length before it is written.
  std::string_view data = RawData();
  if (Dictionary) Dictionary->SaveToText(Text);
  Text += "stream\n";
  Text += data;
  Text += "\nendstream";
}

void TPDFStream::Release() {
  if (Dictionary) Dictionary->Release();
  Owner->ReleaseObject(this);
}

void TPDFStream::ShiftObjectNumbers(int32_t Delta) {
  if (Dictionary) Dictionary->ShiftObjectNumbers(Delta);
}

bool TPDFStream::RefersTo(const TPDFObject* Obj) const {
  return Dictionary && Dictionary->RefersTo(Obj);
}

std::string_view TPDFStream::RawData() const {
  // Every stream is made by its table as a non-const object, so a reader that
  // holds it as const may still finish its decryption.
  if (Deferred_) const_cast<TPDFStream*>(this)->ReadDeferred();
  if (Pending_) const_cast<TPDFStream*>(this)->DecryptPending();
  return Data_;
}

void TPDFStream::ReadDeferred() {
  Deferred_ = false;
  Owned_ = Owner && Owner->OnReadStream ? Owner->OnReadStream(Owner->ReadContext, DeferredAt_, DeferredCount_)
                                        : std::string();
  Data_ = Owned_;
}

void TPDFStream::DeferRawData(int64_t Offset, int64_t Count) {
  Owned_ = std::string();
  Data_ = {};
  DeferredAt_ = Offset;
  DeferredCount_ = Count;
  Deferred_ = Count > 0;
}

void TPDFStream::SetRawData(std::string Bytes) {
  Deferred_ = false;
  Pending_ = false;
  PendingKey_.clear();
  Owned_ = std::move(Bytes);
  Data_ = Owned_;
  double n = static_cast<double>(Data_.size());
  if (TPDFNumeric* len = As<TPDFNumeric>(Dictionary->Get("Length")))
    len->Value = n;
  else
    Dictionary->SetValue("Length", Owner->CreateNumeric(n));
}

void TPDFStream::BorrowRawData(std::string_view Bytes) {
  Deferred_ = false;
  Pending_ = false;
  PendingKey_.clear();
  Owned_ = std::string();
  Data_ = Bytes;
}

void TPDFStream::DecryptOnUse(std::string Key) {
  PendingKey_ = std::move(Key);
  Pending_ = true;
}

void TPDFStream::DecryptPending() {
  Pending_ = false;
  std::string key = std::move(PendingKey_);
  PendingKey_.clear();
  if (!Owner || !Owner->OnDecryptStream) return;
  // The clear bytes, with /Length following their count.
  SetRawData(Owner->OnDecryptStream(Owner->DecryptContext, key, Data_));
}

void TPDFStream::SetContent(std::string Bytes, bool Compress) {
  if (Compress) {
    SetRawData(Deflate(Bytes));
    Dictionary->DeleteKey("Filter");
    Dictionary->SetValue("Filter", Owner->GetName("FlateDecode"));
  } else {
    SetRawData(std::move(Bytes));
    Dictionary->DeleteKey("Filter");
  }
}

void TPDFStream::SetDictionary(TPDFDictionary* Dict) {
  if (!Dict || Dict == Dictionary) return;
  TPDFDictionary* old = Dictionary;
  Dictionary = Dict;
  Hold(Dict);
  Unhold(old);
  if (old) Owner->ReleaseObject(old);
}

std::string TPDFStream::DecodeStream() const {
  return pagelore::DecodeStream(this);
}

// ---- lookups ------------------------------------------------------------------------

TPDFObject* ResolveRef(TPDFIndRef* Ref) {
  if (!Ref || !Ref->Owner) return nullptr;
  TPDFStructure* s = Ref->Owner;
  if (!s->OnResolveRef) return nullptr;
  return s->OnResolveRef(s->ResolveContext, Ref, Ref->ObjNum, Ref->GenNum);
}

TPDFObject* ResolveOnce(TPDFObject* Obj) {
  if (TPDFIndRef* r = As<TPDFIndRef>(Obj)) return ResolveRef(r);
  return Obj;
}

TPDFObject* DictGet(const TPDFDictionary* Dict, std::string_view Key, bool Resolve) {
  if (!Dict) return nullptr;
  TPDFObject* v = Dict->Get(Key);
  if (Resolve) return ResolveOnce(v);
  return v;
}

int32_t DictGetInteger(const TPDFDictionary* Dict, std::string_view Key, int32_t Default) {
  TPDFObject* v = ResolveOnce(DictGet(Dict, Key, false));
  if (TPDFNumeric* n = As<TPDFNumeric>(v))
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n->AsInteger())));
  return Default;
}

std::string_view DictGetType(const TPDFDictionary* Dict) {
  return DictGetName(Dict, "Type", false);
}

std::string_view DictGetName(const TPDFDictionary* Dict, std::string_view Key, bool Resolve) {
  if (TPDFName* n = As<TPDFName>(DictGet(Dict, Key, Resolve))) return n->Value;
  return {};
}

}  // namespace pagelore
