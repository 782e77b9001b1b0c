/*
 * Empties, grows and edits sorted block lists whose links are pool positions, not pointers, so
 * they hold when the slot table or node pool reallocates.
 */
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
  // Set before the loop: Find takes a slot as occupied only by this stamp, so moved keys could
  // otherwise overwrite each other.
  Stamp_ = 1;
  for (const TSlot& s : old)
    if (s.Stamp == stamp) {
      TSlot& to = Slots_[Find(s.Key)];
      to = s;
      to.Stamp = 1;
    }
}

void TCellIndex::InsertInside(TSlot& s, int32_t Block) {
  if (Block < BlockOf(s.Head)) {
    s.Head = NewNode(Block, s.Head);
    return;
  }
  // Block lies below the tail here, so the new node gets a successor and Tail stays: 7 into 3, 9
  // goes after 3.
  int32_t at = s.Head;
  while (Next(at) >= 0 && BlockOf(Next(at)) < Block) at = Next(at);
  const int32_t n = NewNode(Block, Next(at));
  Nodes_[static_cast<size_t>(at)].Next = n;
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
    // The slot stays in use even at zero, since freeing it would cut other keys' probe runs.
    --s.Info.Count;
    Nodes_[static_cast<size_t>(n)].Next = Free_;
    Free_ = n;
    return;
  }
}

}  // namespace pagelore
