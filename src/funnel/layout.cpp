#include "funnel/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "funnel/text_funnel.h"
#include "structure/numbers.h"

namespace pagelore {

namespace {

// One row owner per point of page height.
constexpr int32_t kOwnedRows = 10000;
// Taller blocks never seed a line.
constexpr int32_t kMaxSeedHeight = 175;

double Factor(double F, double Default) {
  return F > 0 && std::isfinite(F) ? F : Default;
}

// The seed nearest to a height: among the seeds at the least distance, the
// first one appended.
class TSeedIndex {
 public:
  void Build(const std::vector<std::pair<int32_t, int32_t>>& Seeds) {
    // (CenterY, position in the list), the first position kept per height.
    Keys_.clear();
    for (size_t p = 0; p < Seeds.size(); ++p) Keys_.emplace_back(Seeds[p].first, static_cast<int32_t>(p));
    std::stable_sort(Keys_.begin(), Keys_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Keys_.erase(
        std::unique(Keys_.begin(), Keys_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        Keys_.end());
  }
  // Position in the seed list, or -1 without seeds.
  int32_t Nearest(int32_t CenterY) const {
    if (Keys_.empty()) return -1;
    auto it =
        std::lower_bound(Keys_.begin(), Keys_.end(), CenterY, [](const auto& k, int32_t c) { return k.first < c; });
    if (it == Keys_.end()) return std::prev(it)->second;
    if (it == Keys_.begin()) return it->second;
    auto below = std::prev(it);
    int64_t up = int64_t(it->first) - CenterY, down = int64_t(CenterY) - below->first;
    if (up != down) return up < down ? it->second : below->second;
    return std::min(it->second, below->second);
  }

 private:
  std::vector<std::pair<int32_t, int32_t>> Keys_;
};

// The sort keys of line heads (sorted-view indices): a line's top, and for
// the columns of a band the band's top and their place from the right (1, 2, ...).
void RankColumns(TPDFTextFunnel& F, const std::vector<int32_t>& Heads, std::vector<int32_t>& Top,
                 std::vector<int32_t>& Rank) {
  auto B = [&](int32_t i) -> const TPDFTextFunnelBlock& { return F.SortedBlock(static_cast<size_t>(i)); };
  std::vector<int32_t> columns;
  for (int32_t h : Heads) {
    Top[static_cast<size_t>(h)] = B(h).Top;
    if (B(h).Vertical) columns.push_back(h);
  }
  if (columns.empty()) return;
  std::sort(columns.begin(), columns.end(),
            [&](int32_t a, int32_t b) { return B(a).Top != B(b).Top ? B(a).Top < B(b).Top : a < b; });
  for (size_t first = 0; first < columns.size();) {
    size_t last = first + 1;
    int64_t bottom = B(columns[first]).Bottom;
    while (last < columns.size() && B(columns[last]).Top <= bottom) {
      bottom = std::max<int64_t>(bottom, B(columns[last]).Bottom);
      ++last;
    }
    const int32_t bandTop = B(columns[first]).Top;
    std::sort(columns.begin() + static_cast<std::ptrdiff_t>(first), columns.begin() + static_cast<std::ptrdiff_t>(last),
              [&](int32_t a, int32_t b) {
                const int64_t ca = int64_t(B(a).Left) + B(a).Right, cb = int64_t(B(b).Left) + B(b).Right;
                if (ca != cb) return ca > cb;
                return B(a).Top != B(b).Top ? B(a).Top < B(b).Top : a < b;
              });
    for (size_t k = first; k < last; ++k) {
      Top[static_cast<size_t>(columns[k])] = bandTop;
      Rank[static_cast<size_t>(columns[k])] = static_cast<int32_t>(k - first + 1);
    }
    first = last;
  }
}

}  // namespace

void AnalyseLayout(TPDFTextFunnel& F) {
  F.PrepareBlocks();
  FunnelListSort(F.Sorted, [&](int32_t a, int32_t b) {
    const TPDFTextFunnelBlock &x = F.Block(static_cast<size_t>(a)), &y = F.Block(static_cast<size_t>(b));
    if (x.Left != y.Left) return x.Left < y.Left ? -1 : 1;
    if (x.Top != y.Top) return x.Top < y.Top ? -1 : 1;
    return 0;
  });
  const int32_t n = static_cast<int32_t>(F.Sorted.size());
  auto B = [&](int32_t i) -> TPDFTextFunnelBlock& { return F.SortedBlock(static_cast<size_t>(i)); };
  // Seeds: blocks that own most of the rows they cover. Columns of vertical
  // writing are lines of their own; only the rows blocks cover are made.
  auto mayOwn = [&](const TPDFTextFunnelBlock& b) { return !b.Vertical && b.Height <= kMaxSeedHeight; };
  int64_t rows = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TPDFTextFunnelBlock& b = B(i);
    if (mayOwn(b) && b.Top < kOwnedRows)
      rows = std::max<int64_t>(rows, std::min<int64_t>(b.Bottom, kOwnedRows - 1) + 1);
  }
  std::vector<int32_t> owner(static_cast<size_t>(rows), -1);
  std::vector<std::pair<int32_t, int32_t>> seeds;
  for (int32_t i = 0; i < n; ++i) {
    const TPDFTextFunnelBlock& b = B(i);
    if (!mayOwn(b)) continue;
    int64_t claimed = 0;
    for (int64_t y = std::max<int64_t>(b.Top, 0); y <= std::min<int64_t>(b.Bottom, kOwnedRows - 1); ++y) {
      if (owner[static_cast<size_t>(y)] != -1) continue;
      owner[static_cast<size_t>(y)] = i;
      ++claimed;
    }
    if (claimed > 0 && static_cast<double>(claimed) > b.Height / 2.0) seeds.emplace_back(b.CenterY, i);
  }
  TSeedIndex nearest;
  nearest.Build(seeds);
  // Linking: each block follows the last block of its nearest seed's line.
  // Lines only ever grow at their end, so each block's line (the block that
  // heads it) and each line's last block are kept, and finding the end of a
  // seed's line costs one look-up however long the line is.
  std::vector<int32_t> lineOf(static_cast<size_t>(n)), lastOf(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) lineOf[static_cast<size_t>(k)] = lastOf[static_cast<size_t>(k)] = k;
  for (int32_t i = 0; i < n; ++i) {
    if (B(i).Vertical) continue;
    const int32_t s = nearest.Nearest(B(i).CenterY);
    if (s < 0) continue;
    const int32_t seed = seeds[static_cast<size_t>(s)].second;
    if (seed == i) continue;
    const int32_t line = lineOf[static_cast<size_t>(seed)];
    const int32_t p = lastOf[static_cast<size_t>(line)];
    TPDFTextFunnelBlock& bp = B(p);
    TPDFTextFunnelBlock& bi = B(i);
    // A block that starts before the line's end would overlap it: it heads a line of its own.
    if (!(int64_t(bp.Right) < int64_t(bi.Left) + 5)) continue;
    bp.Next = i;
    bi.Prev = p;
    lineOf[static_cast<size_t>(i)] = line;
    lastOf[static_cast<size_t>(line)] = i;
  }
  for (int32_t k = 0; k < n; ++k)
    if (B(k).Next != -1) B(B(k).Next).Prev = k;
}

void FormatLayout(TPDFTextFunnel& F, std::u16string& Text) {
  Text.clear();
  const double xf = Factor(F.LayoutXFactor, 5.0), yf = Factor(F.LayoutYFactor, 8.0);
  const int32_t n = static_cast<int32_t>(F.Sorted.size());
  auto B = [&](int32_t i) -> TPDFTextFunnelBlock& { return F.SortedBlock(static_cast<size_t>(i)); };
  double columns = std::trunc(F.PageWidth / xf) + 1000;
  const int64_t width = columns >= 0 && columns < double(kMaxLayoutColumns) ? static_cast<int64_t>(columns)
                        : columns >= 0                                      ? kMaxLayoutColumns
                                                                            : 0;
  std::u16string grid(static_cast<size_t>(width), u' ');
  for (int32_t i = 0; i < n; ++i) B(i).Written = false;
  // Line heads by their top. Columns of vertical writing that overlap from
  // top to bottom form a band, read right to left from the band's top.
  std::vector<int32_t> heads;
  for (int32_t i = 0; i < n; ++i)
    if (B(i).Prev == -1) heads.push_back(i);
  std::vector<int32_t> headTop(static_cast<size_t>(n), 0), columnRank(static_cast<size_t>(n), 0);
  RankColumns(F, heads, headTop, columnRank);
  FunnelListSort(heads, [&](int32_t a, int32_t b) {
    int32_t ta = headTop[static_cast<size_t>(a)], tb = headTop[static_cast<size_t>(b)];
    if (ta != tb) return ta < tb ? -1 : 1;
    int32_t ra = columnRank[static_cast<size_t>(a)], rb = columnRank[static_cast<size_t>(b)];
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
  });
  std::vector<int32_t> visited(static_cast<size_t>(n), -1);
  int64_t line = 1;
  for (int32_t h : heads) {
    if (Text.size() > kMaxLayoutOutput) break;
    int64_t row = std::min<int64_t>(RoundToInt64(headTop[static_cast<size_t>(h)] / yf), kMaxLayoutRow);
    if (line < row) {
      for (int64_t k = 0; k < row - line - 1; ++k) Text += u"\r\n";
      line = row;
    }
    int64_t lastCol = -1, lastRight = -1, high = -1;
    for (int32_t b = h; b != -1 && visited[static_cast<size_t>(b)] != h; b = B(b).Next) {
      visited[static_cast<size_t>(b)] = h;
      TPDFTextFunnelBlock& blk = B(b);
      // A column is read as a line that starts where the column starts.
      int64_t col = RoundToInt64((blk.Vertical ? blk.Top : blk.Left) / xf);
      if (lastCol + 1 >= col)
        col = blk.Height / xf >= double(int64_t(blk.Left) - lastRight) ? lastCol + 1 : lastCol + 2;
      if (!blk.Written) {
        const std::u16string_view text = blk.Text();
        const int64_t len = static_cast<int64_t>(text.size());
        for (int64_t k = 1; k <= len; ++k) {
          int64_t c = col + k;
          if (c < 0 || c >= width) continue;
          grid[static_cast<size_t>(c)] = text[static_cast<size_t>(k - 1)];
          if (c > high) high = c;
        }
        if (len > 0) lastCol = col + len;
        blk.Written = true;
      }
      lastRight = blk.Right;
    }
    size_t end = static_cast<size_t>(high + 1);
    while (end > 0 && grid[end - 1] <= u' ') --end;
    Text.append(grid, 0, end);
    Text += u"\r\n";
    std::fill(grid.begin(), grid.begin() + (high + 1), u' ');
    ++line;
  }
}

}  // namespace pagelore
