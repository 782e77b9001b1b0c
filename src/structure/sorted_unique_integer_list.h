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
    if (Value >= 0 && Value < kDenseLimit) {
      size_t word = static_cast<size_t>(Value >> 6);
      if (word >= Dense_.size()) Dense_.resize(word + 1 + Dense_.size() / 2, 0);
      uint64_t bit = uint64_t(1) << (Value & 63);
      if (Dense_[word] & bit) return false;
      Dense_[word] |= bit;
      return true;
    }
    return Sparse_.insert(Value).second;
  }
  // Empties the set and gives its memory back.
  void Clear() {
    std::vector<uint64_t>().swap(Dense_);
    std::unordered_set<int64_t>().swap(Sparse_);
  }

 private:
  static constexpr int64_t kDenseLimit = int64_t(1) << 24;
  std::vector<uint64_t> Dense_;
  std::unordered_set<int64_t> Sparse_;
};

}  // namespace pagelore
