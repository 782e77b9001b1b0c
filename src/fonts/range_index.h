// TFirstMatchIndex: answers "which is the first range, in insertion order,
// that holds this code?" in logarithmic time, with exactly the result of a
// linear scan. Built once; read-only afterwards.
#pragma once

#include <cstdint>
#include <vector>

namespace pagelore {

struct TCodeRange {
  uint32_t Low;
  uint32_t High;
};

class TFirstMatchIndex {
 public:
  // Ranges with Low > High hold no code and never match.
  void Build(const std::vector<TCodeRange>& Ranges);
  // Position in Ranges of the first range with Low <= Code <= High; -1 when none.
  int32_t Find(uint32_t Code) const;
  void Clear();

 private:
  // The code space cut at every range boundary; each piece keeps the first
  // range covering it (or -1). Starts ascending, neighbours with equal
  // winners merged.
  std::vector<uint32_t> Starts_;
  std::vector<int32_t> Winners_;
};

}  // namespace pagelore
