// TCMap: a parsed CMap, mapping character codes to CIDs
// (encoding CMaps) or to Unicode (ToUnicode CMaps).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fonts/range_index.h"

namespace pagelore {

struct TCIDMapping {
  uint32_t Low;
  uint32_t High;
  uint16_t FirstCID;
};

struct TUnicodeMapping {
  uint32_t Low;
  uint32_t High;
  // Up to four UTF-16 units; missing units are 0.
  uint16_t Units[4];
  uint8_t UnitCount;
};

enum TCMapMappingKind : uint8_t {
  kCMapKindUndeclared = 0,
  kCMapKindUnicode = 1,  // /CMapType 2
  kCMapKindCID = 2,      // /CMapType 0 or 1
};

// The mapping tables of one parse. Immutable once built, so CMaps that came
// from the same text (a predefined CMap in several requests) share them.
struct TCMapTables {
  std::vector<TCIDMapping> CIDMappings;
  std::vector<TUnicodeMapping> UnicodeMappings;
  TFirstMatchIndex CIDIndex;
  TFirstMatchIndex UnicodeIndex;

  void BuildIndexes();
};

class TCMap {
 public:
  TCMap();

  // Entries in the order they were read.
  const std::vector<TCIDMapping>& CIDMappings() const { return Tables_->CIDMappings; }
  const std::vector<TUnicodeMapping>& UnicodeMappings() const { return Tables_->UnicodeMappings; }
  const std::shared_ptr<const TCMapTables>& Tables() const { return Tables_; }
  void SetTables(std::shared_ptr<const TCMapTables> Tables);

  std::string RegisteredName;
  uint8_t MappingKind = kCMapKindUndeclared;
  // Some bfchar/bfrange/cidchar/cidrange source is written with two hex digits.
  bool HasOneByteCodes = false;
  // The usecmap parent's position in the owning list; -1 when none.
  int32_t ParentIndex = -1;
  // The usecmap operand without its leading "/".
  std::string ParentName;
  // The CMap says /WMode 1: its codes are written top to bottom, whatever its name.
  bool Vertical = false;

 private:
  std::shared_ptr<const TCMapTables> Tables_;
};

// Code to CID (kind 2) or to the first Unicode unit (kind 1): the first entry
// in read order that holds Code gives Code - Low + its first value (kind 1
// looks at the bf entries, then at cid entries, which some ToUnicode maps use).
// -1 when the kind is undeclared or no entry holds Code.
int32_t LookupCode(const TCMap& CMap, uint32_t Code);

}  // namespace pagelore
