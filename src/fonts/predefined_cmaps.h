// The predefined CMap set carried in the library (Adobe's CMap resources for
// the Japan1, GB1, CNS1 and Korea1 collections plus Identity-H/-V) and the
// four CID-to-Unicode tables of those collections.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pagelore {

class TCMap;

constexpr int kPredefinedCMapCount = 165;
// The CMap at position p (1-based) is resource kPredefinedCMapResourceBase + p.
constexpr int kPredefinedCMapResourceBase = 11000;

// The names in table order (index 0 is position 1).
extern const std::array<std::string_view, kPredefinedCMapCount> kPredefinedCMapNames;

// 1-based position of Name (exact, case-sensitive); 0 when it is not predefined.
int PredefinedCMapPosition(std::string_view Name);

// The parsed predefined CMap at Position, shared by the whole process: loaded
// and parsed on first use, immutable afterwards. Nil for a position outside
// the table or when its resource is missing or does not parse.
const TCMap* SharedPredefinedCMap(int Position);

// A CID-indexed table: Key ascending.
struct TCodePair {
  uint16_t Key;
  uint16_t Value;
};
using TCodePairList = std::vector<TCodePair>;

// Flat little-endian 16-bit values indexed by CID to pairs (CID, value).
TCodePairList CodePairsFromTable(std::string_view Bytes);
// Value for Key by bisection; false when absent.
bool FindCodePair(const TCodePairList& Pairs, uint16_t Key, uint16_t& Value);

// The process-wide CID-to-Unicode table of a code page: 936, 949 and 950
// select GB1, Korea1 and CNS1, any other value Japan1. Built on first use and
// then always the same list (empty when its resource is missing).
const TCodePairList& CIDToUnicodeTable(int CodePage);

struct TOrderingTable {
  const TCodePairList* Table = nullptr;  // nil: no table
  int CharSet = 0;                       // Windows character-set code
};

// The table and character set that stand for a CID font's encoding name (or,
// for Identity-*, its "Registry-Ordering-Supplement").
TOrderingTable OrderingTableFor(std::string_view EncodingName, std::string_view CIDSystemInfo);

}  // namespace pagelore
