#include "funnel/cell_index.h"

#include <algorithm>

namespace pagelore {

void TCellIndex::Clear() {
  constexpr size_t kKeptSlots = size_t(1) << 15;
  if (Slots_.size() > kKeptSlots) {
    Slots_ = {};
  } else if (Used_ > 0) {
    // A new stamp leaves every slot unused; only when the stamps come round
    // again are the slots cleared.
    if (++Stamp_ == 0) {
      std::fill(Slots_.begin(), Slots_.end(), TSlot{});
      Stamp_ = 1;
    }
  }
  Used_ = 0;
  Nodes_.clear();
  Free_ = -1;
}

void TCellIndex::Grow() {
  std::vector<TSlot> old;
  old.swap(Slots_);
  Slots_.assign(old.empty() ? 64 : old.size() * 2, TSlot{});
  const uint32_t stamp = Stamp_;
  Stamp_ = 1;
  for (const TSlot& s : old)
    if (s.Stamp == stamp) {
      TSlot& to = Slots_[Find(s.Key)];
      to = s;
      to.Stamp = 1;
    }
}

int32_t TCellIndex::NewNode(int32_t Block, int32_t Next) {
  if (Free_ >= 0) {
    const int32_t n = Free_;
    Free_ = Nodes_[static_cast<size_t>(n)].Next;
    Nodes_[static_cast<size_t>(n)] = {Block, Next};
    return n;
  }
  Nodes_.push_back({Block, Next});
  return static_cast<int32_t>(Nodes_.size() - 1);
}

TCellIndex::TListInfo& TCellIndex::Insert(const TKey& Key, int32_t Block) {
  if (2 * (Used_ + 1) > Slots_.size()) Grow();
  TSlot& s = Slots_[Find(Key)];
  if (s.Stamp != Stamp_) {
    s = TSlot{};
    s.Stamp = Stamp_;
    s.Key = Key;
    ++Used_;
  }
  ++s.Info.Count;
  if (s.Head < 0) {
    s.Head = s.Tail = NewNode(Block, -1);
    return s.Info;
  }
  // New blocks come last; a block filed again after it moved may not.
  if (BlockOf(s.Tail) < Block) {
    const int32_t n = NewNode(Block, -1);
    Nodes_[static_cast<size_t>(s.Tail)].Next = n;
    s.Tail = n;
    return s.Info;
  }
  if (Block < BlockOf(s.Head)) {
    s.Head = NewNode(Block, s.Head);
    return s.Info;
  }
  int32_t at = s.Head;
  while (Next(at) >= 0 && BlockOf(Next(at)) < Block) at = Next(at);
  const int32_t n = NewNode(Block, Next(at));
  Nodes_[static_cast<size_t>(at)].Next = n;
  return s.Info;
}

void TCellIndex::Erase(const TKey& Key, int32_t Block) {
  if (Slots_.empty()) return;
  TSlot& s = Slots_[Find(Key)];
  if (s.Stamp != Stamp_) return;
  int32_t before = -1;
  for (int32_t n = s.Head; n >= 0; before = n, n = Next(n)) {
    if (BlockOf(n) != Block) continue;
    const int32_t after = Next(n);
    if (before < 0)
      s.Head = after;
    else
      Nodes_[static_cast<size_t>(before)].Next = after;
    if (s.Tail == n) s.Tail = before;
    --s.Info.Count;
    Nodes_[static_cast<size_t>(n)].Next = Free_;
    Free_ = n;
    return;
  }
}

}  // namespace pagelore
