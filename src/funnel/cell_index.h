// Block indices filed by key (a cell of the page, or the exact height of a
// line): each key's blocks kept in ascending order, so that a search can stop
// at the first one that matches. The lists live in one pool of nodes and the
// keys in one open-addressing table, so filing a block costs no allocation of
// its own. A slot belongs to the current filling when it bears the current
// stamp, so that emptying the table for the next page is one increment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace pagelore {

class TCellIndex {
 public:
  // A compatibility group and the cell's column and row.
  struct TKey {
    int32_t Group = 0, X = 0, Y = 0;
    bool operator==(const TKey&) const = default;
  };

  // Files nothing any more; a table of moderate size stays as large for the next page.
  void Clear();
  size_t KeptBytes() const { return Slots_.capacity() * sizeof(TSlot) + Nodes_.capacity() * sizeof(TNode); }
  // How many blocks a key's list holds, and bounds its caller keeps with it
  // (the x extent of a line's blocks), which stay when blocks leave.
  struct TListInfo {
    uint32_t Count = 0;
    double Lo = std::numeric_limits<double>::infinity(), Hi = -std::numeric_limits<double>::infinity();
  };

  // Files Block under Key (it is not filed there yet); Key's list's info.
  TListInfo& Insert(const TKey& Key, int32_t Block) {
    if (2 * (Used_ + 1) > Slots_.size()) Grow();
    TSlot& s = Slots_[Find(Key)];
    if (s.Stamp != Stamp_) {
      s = TSlot{};
      s.Stamp = Stamp_;
      s.Key = Key;
      ++Used_;
    }
    ++s.Info.Count;
    // New blocks come last; a block filed again after it moved may not.
    if (s.Head >= 0 && !(BlockOf(s.Tail) < Block)) {
      InsertInside(s, Block);
      return s.Info;
    }
    const int32_t n = NewNode(Block, -1);
    if (s.Head < 0)
      s.Head = n;
    else
      Nodes_[static_cast<size_t>(s.Tail)].Next = n;
    s.Tail = n;
    return s.Info;
  }
  // Takes Block out of Key's list, when it is there.
  void Erase(const TKey& Key, int32_t Block);
  // Key's list's info; nil when nothing was ever filed under Key.
  const TListInfo* Info(const TKey& Key) const {
    if (Slots_.empty()) return nullptr;
    const TSlot& s = Slots_[Find(Key)];
    return s.Stamp == Stamp_ ? &s.Info : nullptr;
  }

  // Key's blocks in ascending order: for (n = First(k); n != -1; n = Next(n)) BlockOf(n).
  int32_t First(const TKey& Key) const {
    if (Slots_.empty()) return -1;
    const TSlot& s = Slots_[Find(Key)];
    return s.Stamp == Stamp_ ? s.Head : -1;
  }
  int32_t Next(int32_t Node) const { return Nodes_[static_cast<size_t>(Node)].Next; }
  int32_t BlockOf(int32_t Node) const { return Nodes_[static_cast<size_t>(Node)].Block; }

 private:
  struct TSlot {
    TKey Key;
    int32_t Head = -1, Tail = -1;
    uint32_t Stamp = 0;  // in use when Stamp_
    TListInfo Info;
  };
  struct TNode {
    int32_t Block = 0, Next = -1;
  };
  static size_t Hash(const TKey& k) {
    uint64_t h = static_cast<uint32_t>(k.Group);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.X);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.Y);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 32));
  }
  // The slot of Key, or the empty slot where it would go (the table is not empty).
  size_t Find(const TKey& Key) const {
    const size_t mask = Slots_.size() - 1;
    for (size_t i = Hash(Key) & mask;; i = (i + 1) & mask)
      if (Slots_[i].Stamp != Stamp_ || Slots_[i].Key == Key) return i;
  }
  void Grow();
  // Files Block inside or before s's list, in its order.
  void InsertInside(TSlot& s, int32_t Block);
  int32_t NewNode(int32_t Block, int32_t Next) {
    if (Free_ >= 0) {
      const int32_t n = Free_;
      Free_ = Nodes_[static_cast<size_t>(n)].Next;
      Nodes_[static_cast<size_t>(n)] = {Block, Next};
      return n;
    }
    Nodes_.push_back({Block, Next});
    return static_cast<int32_t>(Nodes_.size() - 1);
  }

  std::vector<TSlot> Slots_;  // a power of two in size, at most half used
  size_t Used_ = 0;
  uint32_t Stamp_ = 1;  // of the slots in use
  std::vector<TNode> Nodes_;
  int32_t Free_ = -1;  // nodes given back, linked through Next
};

}  // namespace pagelore
