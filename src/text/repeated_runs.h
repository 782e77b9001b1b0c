// TRepeatedRuns: the runs a page has kept, filed by where they start on a
// coarse grid over the page, so that the same text drawn again at nearly the
// same place (a halo, fake bold) can be told from more text. Keeping a run
// and looking for one cost a few cells and no allocation beyond the lists'
// geometric growth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pagelore {

class TRepeatedRuns {
 public:
  struct TRun {
    int32_t Block;
    uint32_t Offset, Length;  // where its text stands in the block's text
    double StartX, StartY, EndX, EndY;
  };

  // Forgets every run; the grid covers the area given (runs outside it are
  // filed at its edge, which costs only time).
  void Reset(double Left, double Bottom, double Right, double Top);
  // The cell a run starting at (X, Y) is filed in.
  size_t CellOf(double X, double Y) const { return size_t(Row(Y)) * size_t(Columns_) + size_t(Column(X)); }
  void Keep(size_t Cell, const TRun& Run);
  // Whether a kept run of Length characters has both ends within Tolerance
  // of the given ones and Same(run) accepts it (Same compares the text). A
  // tolerance wider than many cells looks through every run, spending Budget.
  template <class TSame>
  bool Find(uint32_t Length, double StartX, double StartY, double EndX, double EndY, double Tolerance, size_t& Budget,
            TSame Same) const;

 private:
  int32_t Column(double X) const {
    const double v = (X - Left_) * PerColumn_;
    if (!(v > 0)) return 0;  // also NaN
    return v >= Columns_ ? Columns_ - 1 : static_cast<int32_t>(v);
  }
  int32_t Row(double Y) const {
    const double v = (Y - Bottom_) * PerRow_;
    if (!(v > 0)) return 0;
    return v >= Rows_ ? Rows_ - 1 : static_cast<int32_t>(v);
  }
  static bool Near(const TRun& R, uint32_t Length, double StartX, double StartY, double EndX, double EndY,
                   double Tolerance) {
    if (R.Length != Length) return false;
    const double sx = R.StartX - StartX, sy = R.StartY - StartY, ex = R.EndX - EndX, ey = R.EndY - EndY;
    const double t2 = Tolerance * Tolerance;
    return sx * sx + sy * sy < t2 && ex * ex + ey * ey < t2;
  }

  double Left_ = 0, Bottom_ = 0, PerColumn_ = 0, PerRow_ = 0;  // cells per unit
  int32_t Columns_ = 1, Rows_ = 1;
  std::vector<int32_t> Heads_;  // newest run of each cell, made on first use
  std::vector<TRun> Runs_;
  std::vector<int32_t> Next_;  // the older run of the same cell
};

template <class TSame>
bool TRepeatedRuns::Find(uint32_t Length, double StartX, double StartY, double EndX, double EndY, double Tolerance,
                         size_t& Budget, TSame Same) const {
  constexpr int64_t kMaxCells = 64;
  if (Runs_.empty()) return false;
  if (Heads_.empty()) return false;
  auto accept = [&](int32_t I) {
    const TRun& r = Runs_[static_cast<size_t>(I)];
    return Near(r, Length, StartX, StartY, EndX, EndY, Tolerance) && Same(r);
  };
  const int32_t x0 = Column(StartX - Tolerance), x1 = Column(StartX + Tolerance);
  const int32_t y0 = Row(StartY - Tolerance), y1 = Row(StartY + Tolerance);
  if ((int64_t(x1) - x0 + 1) * (int64_t(y1) - y0 + 1) > kMaxCells) {
    // Huge text: a plain walk.
    for (size_t i = 0; i < Runs_.size(); ++i) {
      if (Budget == 0) return false;
      --Budget;
      if (accept(static_cast<int32_t>(i))) return true;
    }
    return false;
  }
  for (int32_t cy = y0; cy <= y1; ++cy)
    for (int32_t cx = x0; cx <= x1; ++cx)
      for (int32_t i = Heads_[size_t(cy) * size_t(Columns_) + size_t(cx)]; i >= 0; i = Next_[static_cast<size_t>(i)])
        if (accept(i)) return true;
  return false;
}

}  // namespace pagelore
