// Vertical writing of composite fonts: whether a font writes top to bottom
// (its encoding CMap is a -V one or says /WMode 1), and the vertical metrics
// of its CIDs: the displacement down the column and the position vector from
// the glyph's horizontal origin to its vertical one (/W2, /DW2).
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace pagelore {

class TPDFArray;

// One CID's vertical metrics in thousandths of text space: W1y the vertical
// displacement (negative: down), Vx and Vy the position vector.
struct TVerticalMetric {
  int32_t W1y = -1000;
  int32_t Vx = 0;
  int32_t Vy = 880;
};

// Metrics by CID from /W2; the first entry given for a CID counts.
struct TCIDVerticalMetrics {
  std::unordered_map<uint32_t, TVerticalMetric> Entries;
  void Add(uint32_t CID, const TVerticalMetric& M) { Entries.try_emplace(CID, M); }
  const TVerticalMetric* Find(uint32_t CID) const {
    auto it = Entries.find(CID);
    return it == Entries.end() ? nullptr : &it->second;
  }
};

// An encoding CMap name that writes vertically: Identity-V and every predefined -V CMap.
bool IsVerticalCMapName(std::string_view Name);
// Whether the text of an embedded CMap sets /WMode 1.
bool CMapTextSetsVerticalMode(std::string_view Text);

// Reads /W2: "c [w1y vx vy ...]" lists and "cFirst cLast w1y vx vy" ranges.
// An element of the wrong kind ends the reading; what was read stays.
void ReadCIDVerticalMetrics(const TPDFArray* W2, TCIDVerticalMetrics& Metrics);

}  // namespace pagelore
