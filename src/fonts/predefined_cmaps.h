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

// How the codes of a composite font become text when no ToUnicode map gives it.
enum class TCIDTextKind : uint8_t {
  None,        // no text (a font without system info)
  CodeAsIs,    // the code itself as one UTF-16 unit, and no fallback from a ToUnicode map
  UTF16,       // Unicode CMaps in UCS-2 or UTF-16: the code is the text
  UTF8,        // the code's bytes read as UTF-8
  UTF32,       // the code read as UTF-32
  Collection,  // the encoding CMap gives the CID, the collection's table its Unicode
};

struct TCIDTextRule {
  TCIDTextKind Kind = TCIDTextKind::None;
  const TCodePairList* Table = nullptr;  // the CID-to-Unicode table for Collection
};

// The rule for a composite font with this encoding CMap and system info
// ("Registry-Ordering-Supplement"): Unicode CMaps by their form; otherwise the
// Adobe collection named by the ordering, else by a predefined CMap's name;
// a font of any other ordering keeps its codes as they are.
TCIDTextRule CIDTextRuleFor(std::string_view EncodingName, std::string_view CIDSystemInfo);

// The value at Key of a table built by CodePairsFromTable (dense: Key is the position).
inline bool TableValue(const TCodePairList& Pairs, uint32_t Key, uint16_t& Value) {
  if (Key < Pairs.size() && Pairs[Key].Key == Key) {
    Value = Pairs[Key].Value;
    return true;
  }
  return Key <= 0xFFFF && FindCodePair(Pairs, static_cast<uint16_t>(Key), Value);
}

}  // namespace pagelore
