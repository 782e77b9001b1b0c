// The PDF object family. Every object is created by and owned by one
// TPDFStructure (its object table); containers only point at what they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pagelore {

class TPDFStructure;
struct TPDFObjectStream;

enum class TPDFClass : uint8_t { Null, Boolean, Numeric, Name, String, Array, Dictionary, Stream, IndRef };

class TPDFObject {
 public:
  TPDFObject(TPDFStructure* owner, TPDFClass cls) : Owner(owner), Class_(cls) {}
  virtual ~TPDFObject() = default;
  TPDFObject(const TPDFObject&) = delete;
  TPDFObject& operator=(const TPDFObject&) = delete;
  // Objects come and go by the thousand with each page: their blocks are
  // kept for the next ones (object_memory.cpp).
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  // The object's PDF source text, appended to Text.
  virtual void SaveToText(std::string& Text) const = 0;
  // Asks the owner to free this object (and, for containers, what they hold).
  virtual void Release();
  virtual void ShiftObjectNumbers(int32_t Delta);
  // Direct containment only.
  virtual bool RefersTo(const TPDFObject* Obj) const;

  void MarkIndirect(int32_t ObjNum, int32_t GenNum) {
    IndirectObjNum = ObjNum;
    IndirectGenNum = GenNum;
    IsIndirect = true;
  }

  TPDFClass Class() const { return Class_; }
  std::string Text() const {
    std::string t;
    SaveToText(t);
    return t;
  }

  TPDFStructure* Owner;
  bool IsIndirect = false;
  int32_t IndirectObjNum = 0;
  int32_t IndirectGenNum = 0;

 private:
  friend class TPDFStructure;
  friend struct HolderAccess;
  TPDFClass Class_;
  // Made during page work: freed when the page is done, unless something
  // that outlives it holds it or it was kept (see TPDFStructure::Keep).
  bool Transient_ = false;
  bool Doomed_ = false;  // to be freed when the page is done
  // How many live containers hold this object: the table frees an object only
  // when none does, which is what a scan of every object's RefersTo would find.
  uint32_t HolderCount_ = 0;
  uint32_t Slot_ = 0;
};

class TPDFNull final : public TPDFObject {
 public:
  static constexpr TPDFClass kClass = TPDFClass::Null;
  explicit TPDFNull(TPDFStructure* owner) : TPDFObject(owner, kClass) {}
  void SaveToText(std::string& Text) const override;
};

class TPDFBoolean final : public TPDFObject {
 public:
  static constexpr TPDFClass kClass = TPDFClass::Boolean;
  TPDFBoolean(TPDFStructure* owner, bool v) : TPDFObject(owner, kClass), Value(v) {}
  void SaveToText(std::string& Text) const override;
  bool Value;
};

class TPDFNumeric final : public TPDFObject {
 public:
  static constexpr TPDFClass kClass = TPDFClass::Numeric;
  TPDFNumeric(TPDFStructure* owner, double v) : TPDFObject(owner, kClass), Value(v) {}
  void SaveToText(std::string& Text) const override;
  // Rounded to the nearest integer, halves to even.
  int64_t AsInteger() const;
  void SetValue(double v) { Value = v; }
  double Value;
};

class TPDFName final : public TPDFObject {
 public:
  static constexpr TPDFClass kClass = TPDFClass::Name;
  TPDFName(TPDFStructure* owner, std::string v) : TPDFObject(owner, kClass), Value(std::move(v)) {}
  void SaveToText(std::string& Text) const override;
  std::string Value;
  bool Shared = false;

 private:
  friend class TPDFStructure;
  // The table's first name of its value: only such a name has an index
  // entry to hand on when it is freed.
  bool First_ = false;
};

class TPDFString final : public TPDFObject {
 public:
  static constexpr TPDFClass kClass = TPDFClass::String;
  TPDFString(TPDFStructure* owner, std::string v, bool hex)
      : TPDFObject(owner, kClass), Value(std::move(v)), HexForm(hex) {}
  void SaveToText(std::string& Text) const override;
  // The value as a PDF text string (UTF-16BE/LE with a byte order mark, else PDFDocEncoding).
  std::u16string AsUnicodeText() const;
  std::string Value;
  bool HexForm;
};

class TPDFIndRef final : public TPDFObject {
 public:
  static constexpr TPDFClass kClass = TPDFClass::IndRef;
  TPDFIndRef(TPDFStructure* owner, int32_t obj, int32_t gen) : TPDFObject(owner, kClass), GenNum(gen), ObjNum(obj) {}
  void SaveToText(std::string& Text) const override;
  void ShiftObjectNumbers(int32_t Delta) override { ObjNum += Delta; }
  int32_t GenNum;
  int32_t ObjNum;
};

class TPDFArray final : public TPDFObject {
 public:
  static constexpr TPDFClass kClass = TPDFClass::Array;
  explicit TPDFArray(TPDFStructure* owner) : TPDFObject(owner, kClass) {}
  ~TPDFArray() override;
  void SaveToText(std::string& Text) const override;
  void Release() override;
  void ShiftObjectNumbers(int32_t Delta) override;
  bool RefersTo(const TPDFObject* Obj) const override;

  int32_t Count() const { return static_cast<int32_t>(Items_.size()); }
  TPDFObject* Items(int64_t Index) const {
    return (Index < 0 || Index >= static_cast<int64_t>(Items_.size())) ? nullptr : Items_[static_cast<size_t>(Index)];
  }
  void Add(TPDFObject* Obj);
  void Reserve(int32_t N);
  void Delete(int32_t Index);
  void ReplaceItem(int32_t Index, TPDFObject* Ref);
  bool AllNumeric() const;
  const std::vector<TPDFObject*>& ItemVector() const { return Items_; }

 private:
  friend class TPDFStructure;
  std::vector<TPDFObject*> Items_;
};

class TPDFDictionary final : public TPDFObject {
 public:
  static constexpr TPDFClass kClass = TPDFClass::Dictionary;
  struct Entry {
    TPDFName* Key;
    TPDFObject* Value;
  };
  explicit TPDFDictionary(TPDFStructure* owner) : TPDFObject(owner, kClass) {}
  ~TPDFDictionary() override;
  void SaveToText(std::string& Text) const override;
  void Release() override;
  void ShiftObjectNumbers(int32_t Delta) override;
  bool RefersTo(const TPDFObject* Obj) const override;

  int32_t IndexOfKey(std::string_view Key) const;
  // The raw value of Key (a reference is not resolved), or nil.
  TPDFObject* Get(std::string_view Key) const {
    int32_t i = IndexOfKey(Key);
    return i < 0 ? nullptr : Entries_[static_cast<size_t>(i)].Value;
  }
  void SetValue(std::string_view Key, TPDFObject* Value);
  // The parser's put: an existing key keeps its place and takes the new key and value.
  void PutParsed(TPDFName* Key, TPDFObject* Value);
  void RemoveKey(std::string_view Key);
  void DeleteKey(std::string_view Key);
  void ClearEntries();
  void AssignEntries(const TPDFDictionary* Source);
  void ReserveEntries(size_t N) { Entries_.reserve(Entries_.size() + N); }
  int32_t EntryCount() const { return static_cast<int32_t>(Entries_.size()); }
  void EntryAt(int32_t Index, TPDFName*& Key, TPDFObject*& Value) const;
  const std::vector<Entry>& EntryVector() const { return Entries_; }
  // Appends without the duplicate-key check (a direct vector copy).
  void AppendEntry(TPDFName* Key, TPDFObject* Value);

 private:
  void Put(TPDFName* Key, TPDFObject* Value);
  void Unlink(size_t Index);
  std::vector<Entry> Entries_;
  // Large dictionaries (name trees' /Dests, font resources, hostile files with
  // millions of keys) look keys up through this index of first occurrences,
  // kept up to date on appends and dropped when entries move.
  static constexpr size_t kIndexThreshold = 16;
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  using KeyIndex = std::unordered_map<std::string, int32_t, KeyHash, std::equal_to<>>;
  mutable std::unique_ptr<KeyIndex> Index_;
};

class TPDFStream final : public TPDFObject {
 public:
  static constexpr TPDFClass kClass = TPDFClass::Stream;
  TPDFStream(TPDFStructure* owner, TPDFDictionary* dict);
  ~TPDFStream() override;
  void SaveToText(std::string& Text) const override;
  void Release() override;
  void ShiftObjectNumbers(int32_t Delta) override;
  bool RefersTo(const TPDFObject* Obj) const override;

  // The bytes as stored in the file, still encoded; decrypted on first use
  // when they were marked with DecryptOnUse.
  std::string_view RawData() const;
  // Stores Bytes and makes /Length follow their count.
  void SetRawData(std::string Bytes);
  // Takes Bytes as a view, without a copy: they must outlive the stream (the
  // document's file text does). /Length is left as it is.
  void BorrowRawData(std::string_view Bytes);
  // The bytes are Count bytes at Offset of the owner's file: its OnReadStream
  // reads them when they are first asked for (an image nobody reads is
  // never read). /Length is left as it is.
  void DeferRawData(int64_t Offset, int64_t Count);
  // The stored bytes are encrypted with Key: the owner's OnDecryptStream turns
  // them into clear bytes when they are first read, and none are touched
  // before (an image nobody reads is never decrypted).
  void DecryptOnUse(std::string Key);
  // Stores Bytes, deflated when Compress, with /Filter set to match.
  void SetContent(std::string Bytes, bool Compress);
  void SetDictionary(TPDFDictionary* Dict);
  // The stored bytes with the stream's filter chain applied.
  std::string DecodeStream() const;

  TPDFDictionary* Dictionary;
  TPDFObjectStream* LinkedObject = nullptr;

 private:
  void DecryptPending();
  void ReadDeferred();

  std::string Owned_;
  std::string_view Data_;  // Owned_, or borrowed bytes
  std::string PendingKey_;
  int64_t DeferredAt_ = 0;
  int64_t DeferredCount_ = 0;
  bool Pending_ = false;
  bool Deferred_ = false;
};

// Class test and cast in one: nil unless Obj is of class T.
template <class T>
inline T* As(TPDFObject* Obj) {
  return (Obj && Obj->Class() == T::kClass) ? static_cast<T*>(Obj) : nullptr;
}
template <class T>
inline const T* As(const TPDFObject* Obj) {
  return (Obj && Obj->Class() == T::kClass) ? static_cast<const T*>(Obj) : nullptr;
}
template <class T>
inline bool Is(const TPDFObject* Obj) {
  return Obj && Obj->Class() == T::kClass;
}

// One level of the owner's reference resolver; nil when none is assigned or it finds nothing.
TPDFObject* ResolveRef(TPDFIndRef* Ref);
// Resolves Obj once when it is a reference, else returns it.
TPDFObject* ResolveOnce(TPDFObject* Obj);

// The lookups every reader uses.
TPDFObject* DictGet(const TPDFDictionary* Dict, std::string_view Key, bool Resolve);
int32_t DictGetInteger(const TPDFDictionary* Dict, std::string_view Key, int32_t Default);
std::string_view DictGetType(const TPDFDictionary* Dict);

// Typed conveniences over DictGet.
template <class T>
inline T* DictGetAs(const TPDFDictionary* Dict, std::string_view Key, bool Resolve = true) {
  return As<T>(DictGet(Dict, Key, Resolve));
}
// /Key as a direct name's value, empty otherwise (optionally resolving once).
std::string_view DictGetName(const TPDFDictionary* Dict, std::string_view Key, bool Resolve = false);

}  // namespace pagelore
