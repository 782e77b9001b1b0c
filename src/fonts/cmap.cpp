#include "fonts/cmap.h"

namespace pagelore {

namespace {

const std::shared_ptr<const TCMapTables>& EmptyTables() {
  static const std::shared_ptr<const TCMapTables> empty = std::make_shared<const TCMapTables>();
  return empty;
}

}  // namespace

void TCMapTables::BuildIndexes() {
  std::vector<TCodeRange> ranges;
  ranges.reserve(CIDMappings.size());
  for (const TCIDMapping& m : CIDMappings) ranges.push_back({m.Low, m.High});
  CIDIndex.Build(ranges);
  ranges.clear();
  ranges.reserve(UnicodeMappings.size());
  for (const TUnicodeMapping& m : UnicodeMappings) ranges.push_back({m.Low, m.High});
  UnicodeIndex.Build(ranges);
}

TCMap::TCMap() : Tables_(EmptyTables()) {}

void TCMap::SetTables(std::shared_ptr<const TCMapTables> Tables) {
  Tables_ = Tables ? std::move(Tables) : EmptyTables();
}

int32_t LookupCode(const TCMap& CMap, uint32_t Code) {
  const TCMapTables& t = *CMap.Tables();
  if (CMap.MappingKind == kCMapKindCID) {
    int32_t i = t.CIDIndex.Find(Code);
    if (i < 0) return -1;
    const TCIDMapping& m = t.CIDMappings[size_t(i)];
    return static_cast<int32_t>(Code - m.Low + m.FirstCID);
  }
  if (CMap.MappingKind == kCMapKindUnicode) {
    int32_t i = t.UnicodeIndex.Find(Code);
    if (i >= 0) {
      const TUnicodeMapping& m = t.UnicodeMappings[size_t(i)];
      return static_cast<int32_t>(Code - m.Low + m.Units[0]);
    }
    // ToUnicode maps written with cidchar/cidrange give the character as the number.
    int32_t c = t.CIDIndex.Find(Code);
    if (c < 0) return -1;
    const TCIDMapping& m = t.CIDMappings[size_t(c)];
    return static_cast<int32_t>(Code - m.Low + m.FirstCID);
  }
  return -1;
}

}  // namespace pagelore
