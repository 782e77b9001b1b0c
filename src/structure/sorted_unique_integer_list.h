// TSortedUniqueIntegerList: the set of object numbers already reported by
// the cross-reference reader. Dense small numbers use a bitmap; numbers far
// out (which a hostile file can spread anywhere) go to a hash set, so memory
// stays proportional to what was added.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace pagelore {

class TSortedUniqueIntegerList {
 public:
  // True when Value was not in the set before.
  bool Add(int64_t Value) {
    const size_t word = static_cast<size_t>(Value >> 6);
    if (Value < 0 || word >= Dense_.size()) return AddRarely(Value);
    const uint64_t bit = uint64_t(1) << (Value & 63);
    if (Dense_[word] & bit) return false;
    Dense_[word] |= bit;
    return true;
  }
  // Empties the set and gives its memory back.
  void Clear() {
    std::vector<uint64_t>().swap(Dense_);
    std::unordered_set<int64_t>().swap(Sparse_);
  }

 private:
  // Add for a value the bitmap does not reach yet: kept apart so that the
  // usual case stays small enough to inline.
#if defined(__GNUC__)
  __attribute__((noinline))
#endif
  bool
  AddRarely(int64_t Value) {
    if (Value >= 0 && Value < kDenseLimit) {
      const size_t word = static_cast<size_t>(Value >> 6);
      if (word >= Dense_.size()) Dense_.resize(word + 1 + Dense_.size() / 2, 0);
      return Add(Value);
    }
    return Sparse_.insert(Value).second;
  }

  static constexpr int64_t kDenseLimit = int64_t(1) << 24;
  std::vector<uint64_t> Dense_;
  std::unordered_set<int64_t> Sparse_;
};

}  // namespace pagelore
