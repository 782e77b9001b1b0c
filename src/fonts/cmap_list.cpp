#include "fonts/cmap_list.h"

#include "fonts/cmap_parser.h"
#include "fonts/predefined_cmaps.h"

namespace pagelore {

namespace {

// Parent chains in the predefined set are two long; anything deeper is a loop
// or a hostile source.
constexpr int kMaxParentDepth = 8;

}  // namespace

const TCMap* TPDFCMapList::At(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return CMaps_[size_t(Index)].get();
}

int32_t TPDFCMapList::IndexOf(std::string_view Name) const {
  for (size_t i = 0; i < CMaps_.size(); ++i)
    if (CMaps_[i]->RegisteredName == Name) return static_cast<int32_t>(i);
  return -1;
}

int32_t TPDFCMapList::Append(std::unique_ptr<TCMap> CMap) {
  CMaps_.push_back(std::move(CMap));
  return Count() - 1;
}

int32_t TPDFCMapList::AddCMap(std::string_view Name, std::string_view Text) {
  int32_t found = IndexOf(Name);
  if (found >= 0) return found;
  auto cmap = std::make_unique<TCMap>();
  if (!ParseCMap(Text, *cmap)) return -1;
  cmap->RegisteredName = std::string(Name);
  return Append(std::move(cmap));
}

int32_t TPDFCMapList::FindOrLoadCMap(std::string_view Name) {
  return FindOrLoad(Name, 0);
}

int32_t TPDFCMapList::FindOrLoad(std::string_view Name, int Depth) {
  int32_t found = IndexOf(Name);
  if (found >= 0) return found;
  int position = PredefinedCMapPosition(Name);
  if (position == 0 || Depth > kMaxParentDepth) return -1;
  int32_t index = -1;
  if (PredefinedText_) {
    std::string text = PredefinedText_(PredefinedContext_, position);
    if (text.empty()) return -1;
    index = AddCMap(Name, text);
  } else {
    // A copy of the shared CMap: the tables stay shared, the list fields are ours.
    const TCMap* shared = SharedPredefinedCMap(position);
    if (!shared) return -1;
    auto cmap = std::make_unique<TCMap>(*shared);
    cmap->ParentIndex = -1;
    index = Append(std::move(cmap));
  }
  if (index < 0) return -1;
  // Registered before its parent is loaded, so a usecmap loop ends at once.
  std::string parent = CMaps_[size_t(index)]->ParentName;
  if (!parent.empty()) {
    int32_t parentIndex = FindOrLoad(parent, Depth + 1);
    CMaps_[size_t(index)]->ParentIndex = parentIndex;
  }
  return index;
}

int32_t TPDFCMapList::CMapLookup(int32_t Index, uint32_t Code) const {
  const TCMap* cmap = At(Index);
  if (!cmap) return -1;
  int32_t v = LookupCode(*cmap, Code);
  if (v != -1) return v;
  if (const TCMap* parent = At(cmap->ParentIndex)) return LookupCode(*parent, Code);
  return -1;
}

void TPDFCMapList::SplitByCMap(int32_t Index, std::string_view Bytes, std::vector<uint16_t>& Codes) const {
  Codes.clear();
  const TCMap* cmap = At(Index);
  if (!cmap || Bytes.empty()) return;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(Bytes[i]); };
  if (cmap->HasOneByteCodes) {
    size_t i = 0;
    while (i < Bytes.size()) {
      if (CMapLookup(Index, byte(i)) != -1) {
        Codes.push_back(byte(i));
        i += 1;
      } else {
        Codes.push_back(i + 1 < Bytes.size() ? static_cast<uint16_t>(byte(i) << 8 | byte(i + 1)) : byte(i));
        i += 2;
      }
    }
    if (!Codes.empty()) return;
  }
  Codes.reserve(Bytes.size() / 2);
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2) Codes.push_back(static_cast<uint16_t>(byte(i) << 8 | byte(i + 1)));
}

std::vector<uint16_t> TPDFCMapList::SplitByCMap(int32_t Index, std::string_view Bytes) const {
  std::vector<uint16_t> codes;
  SplitByCMap(Index, Bytes, codes);
  return codes;
}

}  // namespace pagelore
