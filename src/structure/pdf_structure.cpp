#include "structure/pdf_structure.h"

#include <algorithm>
#include <array>

#include "structure/parser.h"

namespace pagelore {

namespace {

constexpr std::array<std::string_view, 30> kCommonNames = {
    "MediaBox",    "Length",    "CropBox",  "Type",      "Subtype", "Name",     "Pages",           "Page",
    "Parent",      "Font",      "Contents", "BaseFont",  "PDF",     "Text",     "ImageB",          "ImageC",
    "ImageI",      "Resources", "ProcSet",  "ExtGState", "Type1",   "TrueType", "WinAnsiEncoding", "Filter",
    "FlateDecode", "Annot",     "URI",      "Goto",      "XYZ",     "iMRB"};

constexpr std::string_view kCommonNameList =
    "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents][BaseFont][PDF]"
    "[Text][ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1][TrueType][WinAnsiEncoding]"
    "[Filter][FlateDecode][Annot][URI][Goto][XYZ][iMRB]";

// Each common name has a slot of its own by its length and end bytes, so a
// name is compared with one common name at most.
constexpr size_t kLongestCommonName = 15;
constexpr size_t kNameSlots = 64;
constexpr size_t NameSlot(size_t Size, unsigned char Front, unsigned char Back) {
  return (Size * 5 + Front * 8 + Back * 27) % kNameSlots;
}
constexpr auto kCommonBySlot = [] {
  std::array<int8_t, kNameSlots> slots{};
  slots.fill(-1);
  for (size_t i = 0; i < kCommonNames.size(); ++i) {
    std::string_view n = kCommonNames[i];
    slots[NameSlot(n.size(), static_cast<unsigned char>(n.front()), static_cast<unsigned char>(n.back()))] =
        static_cast<int8_t>(i);
  }
  return slots;
}();
constexpr bool EverySlotHeld() {
  for (size_t i = 0; i < kCommonNames.size(); ++i) {
    std::string_view n = kCommonNames[i];
    if (n.size() > kLongestCommonName ||
        kCommonBySlot[NameSlot(n.size(), static_cast<unsigned char>(n.front()),
                               static_cast<unsigned char>(n.back()))] != static_cast<int8_t>(i))
      return false;
  }
  return true;
}
static_assert(EverySlotHeld(), "two common names share a slot");
static_assert(kCommonNames.size() == kCommonNameCount);

// A name that is common only by the substring test (it holds a bracket).
bool IsOddCommonName(std::string_view Name) {
  if (Name.size() + 2 > kCommonNameList.size()) return false;
  // Across entries the name holds "][", so a closing bracket at least.
  bool closing = false;
  for (char c : Name) closing |= c == ']';
  if (!closing) return false;
  std::string probe;
  probe.reserve(Name.size() + 2);
  probe += '[';
  probe += Name;
  probe += ']';
  return kCommonNameList.find(probe) != std::string_view::npos;
}

}  // namespace

int CommonNameIndex(std::string_view Name) {
  if (Name.empty() || Name.size() > kLongestCommonName) return -1;
  const int id = kCommonBySlot[NameSlot(Name.size(), static_cast<unsigned char>(Name.front()),
                                        static_cast<unsigned char>(Name.back()))];
  return id >= 0 && kCommonNames[static_cast<size_t>(id)] == Name ? id : -1;
}

bool IsCommonName(std::string_view Name) {
  // Membership is a substring test of "[" + Name + "]" against the list; since
  // the brackets delimit whole entries this equals an exact match, but a name
  // holding "][" could match across entries, so keep the substring form.
  return CommonNameIndex(Name) >= 0 || IsOddCommonName(Name);
}

TPDFStructure::TPDFStructure() {
  Clear();
}

TPDFStructure::~TPDFStructure() {
  FirstCommon_.fill(nullptr);
  FirstOdd_.clear();
  Objects_.clear();
}

template <class T, class... Args>
T* TPDFStructure::Make(Args&&... args) {
  auto obj = std::make_unique<T>(this, std::forward<Args>(args)...);
  T* raw = obj.get();
  AddObject(std::move(obj));
  return raw;
}

void TPDFStructure::AddObject(std::unique_ptr<TPDFObject> Obj) {
  Obj->Slot_ = static_cast<uint32_t>(Objects_.size());
  if (TransientMode_) {
    Obj->Transient_ = true;
    LowestTransient_ = std::min(LowestTransient_, Objects_.size());
  }
  if (Obj->Class() == TPDFClass::Name) {
    TPDFName* n = static_cast<TPDFName*>(Obj.get());
    if (int id = CommonNameIndex(n->Value); id >= 0) {
      TPDFName*& first = FirstCommon_[static_cast<size_t>(id)];
      if (!first) first = n;
      n->First_ = first == n;
    } else if (IsOddCommonName(n->Value)) {
      n->First_ = FirstOdd_.try_emplace(n->Value, n).second;
    }
  }
  Objects_.push_back(std::move(Obj));
  ++Live_;
}

TPDFDictionary* TPDFStructure::CreateDictionary() {
  return Make<TPDFDictionary>();
}
TPDFArray* TPDFStructure::CreateArray() {
  return Make<TPDFArray>();
}

TPDFArray* TPDFStructure::CreateArrayOf(std::span<TPDFObject* const> Objects) {
  TPDFArray* a = CreateArray();
  a->Reserve(static_cast<int32_t>(Objects.size()));
  for (TPDFObject* o : Objects) a->Add(o);
  return a;
}

TPDFArray* TPDFStructure::CreateIntegerArray(std::span<const int64_t> Integers) {
  TPDFArray* a = CreateArray();
  for (int64_t v : Integers) a->Add(CreateNumeric(static_cast<double>(v)));
  return a;
}

TPDFArray* TPDFStructure::CreateRealArray(std::span<const double> Reals) {
  TPDFArray* a = CreateArray();
  for (double v : Reals) a->Add(CreateNumeric(v));
  return a;
}

TPDFName* TPDFStructure::CreateName(std::string_view Bytes) {
  return Make<TPDFName>(std::string(Bytes));
}
TPDFNumeric* TPDFStructure::CreateNumeric(double Value) {
  return Make<TPDFNumeric>(Value);
}
TPDFBoolean* TPDFStructure::CreateBoolean(bool Value) {
  return Make<TPDFBoolean>(Value);
}
TPDFNull* TPDFStructure::CreateNull() {
  return Make<TPDFNull>();
}
TPDFString* TPDFStructure::CreateString(std::string Bytes, bool HexForm) {
  return Make<TPDFString>(std::move(Bytes), HexForm);
}
TPDFIndRef* TPDFStructure::CreateIndRef(int32_t ObjNum, int32_t GenNum) {
  return Make<TPDFIndRef>(ObjNum, GenNum);
}

TPDFStream* TPDFStructure::CreateStream(std::string Bytes, bool Compress) {
  TPDFStream* s = Make<TPDFStream>(CreateDictionary());
  s->SetContent(std::move(Bytes), Compress);
  return s;
}

TPDFStream* TPDFStructure::CreateStreamOf(TPDFDictionary* Dict) {
  return Make<TPDFStream>(Dict);
}

TPDFName* TPDFStructure::GetName(std::string_view Bytes) {
  TPDFName* n = nullptr;
  if (IsCommonName(Bytes)) n = FindName(Bytes);
  if (!n) n = CreateName(Bytes);
  n->Shared = true;
  return n;
}

TPDFName* TPDFStructure::FindName(std::string_view Bytes) const {
  if (int id = CommonNameIndex(Bytes); id >= 0) return FirstCommon_[static_cast<size_t>(id)];
  if (!IsOddCommonName(Bytes)) return nullptr;
  auto it = FirstOdd_.find(std::string(Bytes));
  return it == FirstOdd_.end() ? nullptr : it->second;
}

void TPDFStructure::SetFirstName(std::string_view Value, TPDFName* Name) {
  if (int id = CommonNameIndex(Value); id >= 0) {
    FirstCommon_[static_cast<size_t>(id)] = Name;
  } else if (Name) {
    FirstOdd_.insert_or_assign(std::string(Value), Name);
  } else {
    FirstOdd_.erase(std::string(Value));
  }
}

void TPDFStructure::RenameName(TPDFName* Name, std::string_view NewValue) {
  if (!Name || Name->Owner != this) return;
  bool wasFirst = FindName(Name->Value) == Name;
  std::string oldValue = Name->Value;
  Name->Value = std::string(NewValue);
  if (wasFirst) {
    SetFirstName(oldValue, nullptr);
    Name->First_ = false;
    // The next name of the old value in table order takes its place.
    for (size_t i = Name->Slot_ + 1; i < Objects_.size(); ++i) {
      TPDFName* other = As<TPDFName>(Objects_[i].get());
      if (other && other->Value == oldValue) {
        SetFirstName(oldValue, other);
        other->First_ = true;
        break;
      }
    }
  }
  if (!IsCommonName(Name->Value)) return;
  TPDFName* first = FindName(Name->Value);
  if (!first) {
    SetFirstName(Name->Value, Name);
    Name->First_ = true;
  } else if (first->Slot_ > Name->Slot_) {
    first->First_ = false;
    SetFirstName(Name->Value, Name);
    Name->First_ = true;
  }
}

void TPDFStructure::ReleaseObject(TPDFObject* Obj) {
  if (!Obj || Obj->Owner != this) return;
  if (Obj->Slot_ >= Objects_.size() || Objects_[Obj->Slot_].get() != Obj) return;
  if (TPDFName* n = As<TPDFName>(Obj); n && n->Shared) return;
  if (Obj->HolderCount_ > 0) return;
  FreeObject(Obj);
}

void TPDFStructure::FreeUnheld(TPDFObject* Obj) {
  // By slot and address: an object met twice may be gone by the second time,
  // and nothing is made while this runs, so its slot cannot be taken.
  std::vector<std::pair<uint32_t, TPDFObject*>> pending;
  auto push = [&](TPDFObject* o) {
    if (o) pending.emplace_back(o->Slot_, o);
  };
  if (!Obj || Obj->Owner != this) return;
  push(Obj);
  while (!pending.empty()) {
    auto [slot, o] = pending.back();
    pending.pop_back();
    if (slot >= Objects_.size() || Objects_[slot].get() != o || o->HolderCount_ > 0) continue;
    if (TPDFName* n = As<TPDFName>(o); n && n->Shared) continue;
    switch (o->Class()) {
      case TPDFClass::Array:
        for (TPDFObject* item : static_cast<TPDFArray*>(o)->ItemVector()) push(item);
        break;
      case TPDFClass::Dictionary:
        for (const auto& e : static_cast<TPDFDictionary*>(o)->EntryVector()) {
          push(e.Key);
          push(e.Value);
        }
        break;
      case TPDFClass::Stream: push(static_cast<TPDFStream*>(o)->Dictionary); break;
      default: break;
    }
    FreeObject(o);
  }
}

void TPDFStructure::FreeObject(TPDFObject* Obj) {
  // What a freed container held is no longer held by it; those objects stay registered.
  switch (Obj->Class()) {
    case TPDFClass::Array:
      for (TPDFObject* item : static_cast<TPDFArray*>(Obj)->ItemVector())
        if (item && item->HolderCount_ > 0) --item->HolderCount_;
      break;
    case TPDFClass::Dictionary:
      for (const auto& e : static_cast<TPDFDictionary*>(Obj)->EntryVector()) {
        if (e.Key && e.Key->HolderCount_ > 0) --e.Key->HolderCount_;
        if (e.Value && e.Value->HolderCount_ > 0) --e.Value->HolderCount_;
      }
      break;
    case TPDFClass::Stream:
      if (TPDFDictionary* d = static_cast<TPDFStream*>(Obj)->Dictionary; d && d->HolderCount_ > 0) --d->HolderCount_;
      break;
    default: break;
  }
  DropObject(Obj);
}

void TPDFStructure::DropObject(TPDFObject* Obj) {
  if (TPDFName* n = As<TPDFName>(Obj); n && n->First_) {
    if (FindName(n->Value) == n) {
      SetFirstName(n->Value, nullptr);
      for (size_t i = n->Slot_ + 1; i < Objects_.size(); ++i) {
        TPDFName* other = As<TPDFName>(Objects_[i].get());
        if (other && other->Value == n->Value && !other->Doomed_) {
          SetFirstName(n->Value, other);
          other->First_ = true;
          break;
        }
      }
    }
  }
  size_t slot = Obj->Slot_;
  Objects_[slot].reset();
  --Live_;
  // Trailing empty slots can go at once; inner ones stay as placeholders.
  while (!Objects_.empty() && !Objects_.back()) Objects_.pop_back();
}

namespace {

// Calls Visit for each object Obj holds directly.
template <class TVisit>
void ForEachHeld(const TPDFObject* Obj, TVisit Visit) {
  switch (Obj->Class()) {
    case TPDFClass::Array:
      for (TPDFObject* item : static_cast<const TPDFArray*>(Obj)->ItemVector())
        if (item) Visit(item);
      break;
    case TPDFClass::Dictionary:
      for (const auto& e : static_cast<const TPDFDictionary*>(Obj)->EntryVector()) {
        if (e.Key) Visit(e.Key);
        if (e.Value) Visit(e.Value);
      }
      break;
    case TPDFClass::Stream:
      if (TPDFDictionary* d = static_cast<const TPDFStream*>(Obj)->Dictionary) Visit(d);
      break;
    default: break;
  }
}

}  // namespace

void TPDFStructure::MarkDoomed() {
  const size_t low = LowestTransient_, n = Objects_.size();
  if (low >= n) return;
  auto transient = [&](const TPDFObject* o) { return o->Transient_ && o->Slot_ >= low && o->Owner == this; };
  // An object that more containers hold than transient ones is held by one
  // that stays (one from before the page work, or one kept): it stays too,
  // and what it holds.
  std::vector<uint32_t> transientHolders(n - low, 0);
  for (size_t s = low; s < n; ++s)
    if (const TPDFObject* o = Objects_[s].get(); o && o->Transient_)
      ForEachHeld(o, [&](const TPDFObject* c) {
        if (transient(c)) ++transientHolders[c->Slot_ - low];
      });
  std::vector<char> stays(n - low, 0);
  std::vector<const TPDFObject*> pending;
  for (size_t s = low; s < n; ++s)
    if (const TPDFObject* o = Objects_[s].get(); o && o->Transient_ && o->HolderCount_ > transientHolders[s - low]) {
      stays[s - low] = 1;
      pending.push_back(o);
    }
  while (!pending.empty()) {
    const TPDFObject* o = pending.back();
    pending.pop_back();
    ForEachHeld(o, [&](const TPDFObject* c) {
      if (transient(c) && !stays[c->Slot_ - low]) {
        stays[c->Slot_ - low] = 1;
        pending.push_back(c);
      }
    });
  }
  for (size_t s = low; s < n; ++s)
    if (TPDFObject* o = Objects_[s].get(); o && o->Transient_ && !stays[s - low]) o->Doomed_ = true;
}

void TPDFStructure::FreeDoomed() {
  const size_t low = LowestTransient_;
  if (low < Objects_.size()) {
    // What stays is no longer held by what goes; what goes goes together.
    for (size_t s = low; s < Objects_.size(); ++s)
      if (const TPDFObject* o = Objects_[s].get(); o && o->Doomed_)
        ForEachHeld(o, [](TPDFObject* c) {
          if (!c->Doomed_ && c->HolderCount_ > 0) --c->HolderCount_;
        });
    // From the last down: the slots freed at the end go at once, and a name
    // that was the first of its value finds its successor among few.
    for (size_t s = Objects_.size(); s-- > low;) {
      if (s >= Objects_.size()) continue;
      TPDFObject* o = Objects_[s].get();
      if (o && o->Doomed_) DropObject(o);
    }
  }
  KeepTransient();
}

void TPDFStructure::KeepTransient() {
  for (size_t s = LowestTransient_; s < Objects_.size(); ++s)
    if (TPDFObject* o = Objects_[s].get()) o->Transient_ = o->Doomed_ = false;
  LowestTransient_ = SIZE_MAX;
}

void TPDFStructure::Reserve(size_t N) {
  Objects_.reserve(Objects_.size() + N);
}

void TPDFStructure::Clear() {
  LowestTransient_ = SIZE_MAX;
  DecimalPlaces = 4;
  MultiLineDictionaries = true;
  FirstCommon_.fill(nullptr);
  FirstOdd_.clear();
  Objects_.clear();
  Live_ = 0;
}

TPDFObject* TPDFStructure::ParseObject(std::string_view Text, size_t& Consumed) {
  return pagelore::ParseObject(*this, Text, Consumed);
}

TPDFObject* TPDFStructure::ParseText(std::string_view Text) {
  size_t consumed = 0;
  return pagelore::ParseObject(*this, Text, consumed);
}

TPDFIndRef* TPDFStructure::MakeIndirect(TPDFObject* Obj) {
  if (!OnMakeIndirect || !Obj) return nullptr;
  int32_t obj = 0, gen = 0;
  OnMakeIndirect(MakeIndirectContext, nullptr, Obj, obj, gen);
  return CreateIndRef(obj, gen);
}

}  // namespace pagelore
