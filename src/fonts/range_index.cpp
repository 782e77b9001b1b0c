#include "fonts/range_index.h"

#include <algorithm>
#include <functional>
#include <queue>

namespace pagelore {

void TFirstMatchIndex::Clear() {
  Starts_.clear();
  Winners_.clear();
}

void TFirstMatchIndex::Build(const std::vector<TCodeRange>& Ranges) {
  Clear();
  // Boundaries are kept 64-bit: High + 1 may be 2^32.
  std::vector<uint64_t> cuts;
  std::vector<int32_t> order;
  cuts.reserve(Ranges.size() * 2);
  order.reserve(Ranges.size());
  for (size_t i = 0; i < Ranges.size(); ++i) {
    const TCodeRange& r = Ranges[i];
    if (r.Low > r.High) continue;
    cuts.push_back(r.Low);
    cuts.push_back(uint64_t(r.High) + 1);
    order.push_back(static_cast<int32_t>(i));
  }
  if (order.empty()) return;
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return Ranges[size_t(a)].Low < Ranges[size_t(b)].Low; });

  // Sweep the pieces left to right; the active ranges sit in a min-heap by
  // position, and ranges that ended are dropped when they reach the top.
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> active;
  size_t next = 0;
  if (cuts.front() > 0) {
    Starts_.push_back(0);
    Winners_.push_back(-1);
  }
  for (uint64_t start : cuts) {
    if (start > UINT32_MAX) break;
    while (next < order.size() && Ranges[size_t(order[next])].Low <= start) active.push(order[next++]);
    while (!active.empty() && Ranges[size_t(active.top())].High < start) active.pop();
    int32_t winner = active.empty() ? -1 : active.top();
    if (!Winners_.empty() && Winners_.back() == winner) continue;
    Starts_.push_back(static_cast<uint32_t>(start));
    Winners_.push_back(winner);
  }
}

int32_t TFirstMatchIndex::Find(uint32_t Code) const {
  auto it = std::upper_bound(Starts_.begin(), Starts_.end(), Code);
  if (it == Starts_.begin()) return -1;
  return Winners_[size_t(it - Starts_.begin() - 1)];
}

}  // namespace pagelore
