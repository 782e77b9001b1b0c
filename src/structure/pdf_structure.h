// TPDFStructure: the object table of one document. It creates, registers and
// owns every TPDFObject; nothing else frees an object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "structure/pdf_object.h"

namespace pagelore {

// The names the table interns (GetName reuses one object per value).
bool IsCommonName(std::string_view Name);
// The place of Name among the common names compared whole, or -1.
inline constexpr size_t kCommonNameCount = 30;
int CommonNameIndex(std::string_view Name);

class TPDFStructure {
 public:
  using ResolveRefFn = TPDFObject* (*)(void* Context, TPDFIndRef* Ref, int32_t ObjNum, int32_t GenNum);
  using MakeIndirectFn = void (*)(void* Context, TPDFObject* Sender, TPDFObject* Obj, int32_t& ObjNum, int32_t& GenNum);
  using DecryptStreamFn = std::string (*)(void* Context, std::string_view Key, std::string_view Bytes);
  using ReadStreamFn = std::string (*)(void* Context, int64_t Offset, int64_t Count);

  TPDFStructure();
  ~TPDFStructure();
  TPDFStructure(const TPDFStructure&) = delete;
  TPDFStructure& operator=(const TPDFStructure&) = delete;

  // Factories: each object is registered here and owned by this table.
  TPDFDictionary* CreateDictionary();
  TPDFArray* CreateArray();
  TPDFArray* CreateArrayOf(std::span<TPDFObject* const> Objects);
  TPDFArray* CreateIntegerArray(std::span<const int64_t> Integers);
  TPDFArray* CreateRealArray(std::span<const double> Reals);
  TPDFName* CreateName(std::string_view Bytes);
  TPDFNumeric* CreateNumeric(double Value);
  TPDFBoolean* CreateBoolean(bool Value);
  TPDFNull* CreateNull();
  TPDFString* CreateString(std::string Bytes, bool HexForm);
  TPDFIndRef* CreateIndRef(int32_t ObjNum, int32_t GenNum);
  TPDFStream* CreateStream(std::string Bytes, bool Compress);
  // A stream, without bytes yet, whose dictionary is Dict itself.
  TPDFStream* CreateStreamOf(TPDFDictionary* Dict);

  // A shared name: common names reuse the first registered object of that value.
  TPDFName* GetName(std::string_view Bytes);
  // First registered name of that common value in table order, or nil (only
  // the values GetName shares are followed).
  TPDFName* FindName(std::string_view Bytes) const;
  // Changes a name's value in place, keeping the name index right.
  void RenameName(TPDFName* Name, std::string_view NewValue);

  // Frees Obj unless it is a shared name or some container still holds it.
  void ReleaseObject(TPDFObject* Obj);
  // Frees Obj as ReleaseObject does, and with it whatever it held that
  // nothing else holds, to the bottom.
  void FreeUnheld(TPDFObject* Obj);
  void Reserve(size_t N);
  // Frees every object; pointers into the table become invalid.
  void Clear();

  // Page work: the objects made while it is on are transient. When the page
  // is done, MarkDoomed marks those that nothing outside the page work holds
  // and that were not kept; FreeDoomed frees them, and what is left of the
  // page work's objects is an object like any other from then on.
  void SetTransient(bool On) { TransientMode_ = On; }
  bool TransientMode() const { return TransientMode_; }
  bool IsTransient(const TPDFObject* Obj) const { return Obj && Obj->Transient_; }
  // Obj, and with it everything it holds, outlives the page work.
  void Keep(TPDFObject* Obj) {
    if (Obj) Obj->Transient_ = false;
  }
  void MarkDoomed();
  bool IsDoomed(const TPDFObject* Obj) const { return Obj && Obj->Doomed_; }
  void FreeDoomed();
  // Forgets the page work without freeing anything: its objects stay.
  void KeepTransient();
  // Number of live registered objects.
  size_t ObjectCount() const { return Live_; }

  // The object parser over this table (never nil: a null object when nothing reads).
  TPDFObject* ParseObject(std::string_view Text, size_t& Consumed);
  TPDFObject* ParseText(std::string_view Text);

  // Turns Obj into a new indirect object through the owner's callback and
  // returns a reference to it (nil when no callback is assigned).
  TPDFIndRef* MakeIndirect(TPDFObject* Obj);

  ResolveRefFn OnResolveRef = nullptr;
  void* ResolveContext = nullptr;
  MakeIndirectFn OnMakeIndirect = nullptr;
  void* MakeIndirectContext = nullptr;
  // Clear bytes of a stream marked with TPDFStream::DecryptOnUse.
  DecryptStreamFn OnDecryptStream = nullptr;
  void* DecryptContext = nullptr;
  // The bytes of a stream marked with TPDFStream::DeferRawData.
  ReadStreamFn OnReadStream = nullptr;
  void* ReadContext = nullptr;
  bool MultiLineDictionaries = true;
  int32_t DecimalPlaces = 4;
  // The parser fails (gives a null object) once the table holds this many objects.
  size_t ParseLimit = SIZE_MAX;

 private:
  template <class T, class... Args>
  T* Make(Args&&... args);
  void AddObject(std::unique_ptr<TPDFObject> Obj);
  void FreeObject(TPDFObject* Obj);
  // Frees Obj alone: what it held is not told.
  void DropObject(TPDFObject* Obj);
  // The name index: the first registered name of each common value.
  void SetFirstName(std::string_view Value, TPDFName* Name);

  // Slots in registration order; a freed object leaves an empty slot so the
  // order of the others is kept without moving them.
  std::vector<std::unique_ptr<TPDFObject>> Objects_;
  size_t Live_ = 0;
  bool TransientMode_ = false;
  // The lowest slot a transient object took (SIZE_MAX: none).
  size_t LowestTransient_ = SIZE_MAX;
  // Only values GetName can share are indexed, so that parsing a name costs
  // no hashing: those compared whole by their place, the few that are
  // common only by the substring test by value.
  std::array<TPDFName*, kCommonNameCount> FirstCommon_{};
  std::unordered_map<std::string, TPDFName*> FirstOdd_;
};

}  // namespace pagelore
