// TRepeatedRuns: the runs a page has kept, filed by where they start on a
// coarse grid over the page, so that the same text drawn again at nearly the
// same place (a halo, fake bold) can be told from more text. Keeping a run
// and looking for one cost a few cells and no allocation beyond the lists'
// geometric growth.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pagelore {

class TRepeatedRuns {
 public:
  struct TRun {
    int32_t Block;
    uint32_t Offset, Length;  // where its text stands in the block's text
    double StartX, StartY, EndX, EndY;
  };

  // Forgets every run; the grid covers the area given. Runs outside it go
  // to cells of the same size kept by their number, so text far off the
  // page spreads over cells as text on it does.
  void Reset(double Left, double Bottom, double Right, double Top);
  size_t KeptBytes() const {
    return Runs_.capacity() * sizeof(TRun) + Heads_.capacity() * sizeof(THead) + Next_.capacity() * sizeof(int32_t);
  }
  // Files a run that starts at (X, Y).
  void Keep(double X, double Y, const TRun& Run) {
    if (Runs_.empty()) MakeHeads();
    // The cell of the start the last search looked in alone, when it is this one.
    const bool asked = Asked_ && X == AskedX_ && Y == AskedY_;
    const int64_t column = asked ? AskedColumn_ : Column(X), row = asked ? AskedRow_ : Row(Y);
    int32_t* cell;
    if (InGrid(column, row)) {
      THead& h = Heads_[size_t(row) * size_t(Columns_) + size_t(column)];
      if (h.Stamp != Stamp_) h = {Stamp_, -1};
      cell = &h.Run;
    } else {
      cell = &OutsideHead(column, row);
    }
    int32_t& head = *cell;
    Next_.push_back(head);
    head = static_cast<int32_t>(Runs_.size());
    Runs_.push_back(Run);
  }
  // Whether a kept run of Length characters has both ends within Tolerance
  // of the given ones and Same(run) accepts it (Same compares the text).
  // Every run looked at spends one step of Budget; none left, none is found
  // (a hostile page piling runs onto one place keeps them all). A tolerance
  // wider than many cells looks through every run.
  template <class TSame>
  bool Find(uint32_t Length, double StartX, double StartY, double EndX, double EndY, double Tolerance, size_t& Budget,
            TSame Same) const;

 private:
  // Cell numbers, also outside the grid; bounded so that they pack into a key.
  static int64_t CellNumber(double V) {
    constexpr double kLimit = 1 << 30;
    if (V >= 0 && V < kLimit) return static_cast<int64_t>(V);  // most: truncation is the floor
    if (!(V > -kLimit)) return -(int64_t(1) << 30);            // also NaN
    if (V >= kLimit) return int64_t(1) << 30;
    // floor without the library call: truncation, one less below zero.
    const int64_t t = static_cast<int64_t>(V);
    return t - (static_cast<double>(t) > V ? 1 : 0);
  }
  int64_t Column(double X) const { return CellNumber((X - Left_) * PerColumn_); }
  int64_t Row(double Y) const { return CellNumber((Y - Bottom_) * PerRow_); }
  bool InGrid(int64_t Column, int64_t Row) const { return Column >= 0 && Column < Columns_ && Row >= 0 && Row < Rows_; }
  static uint64_t OutsideKey(int64_t Column, int64_t Row) {
    return (uint64_t(Column + (int64_t(1) << 31)) << 32) | uint32_t(Row + (int64_t(1) << 31));
  }
  void MakeHeads();
  int32_t& OutsideHead(int64_t Column, int64_t Row);
  // The newest run of a cell, -1 for none.
  int32_t Head(int64_t Column, int64_t Row) const {
    if (InGrid(Column, Row)) {
      const THead& h = Heads_[size_t(Row) * size_t(Columns_) + size_t(Column)];
      return h.Stamp == Stamp_ ? h.Run : -1;
    }
    auto it = Outside_.find(OutsideKey(Column, Row));
    return it == Outside_.end() ? -1 : it->second;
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
  // The newest run of each cell, made on first use: a cell holds one of
  // this page's runs when it bears this page's stamp, so that a new page
  // needs no filling of the grid.
  struct THead {
    uint32_t Stamp = 0;
    int32_t Run = -1;
  };
  std::vector<THead> Heads_;
  uint32_t Stamp_ = 1;
  // The start of the last search whose tolerance either side fell in one
  // cell, and that cell: the start's own, since a point's cell never
  // decreases along either axis.
  mutable bool Asked_ = false;
  mutable double AskedX_ = 0, AskedY_ = 0;
  mutable int64_t AskedColumn_ = 0, AskedRow_ = 0;
  std::unordered_map<uint64_t, int32_t> Outside_;  // the same for cells off the grid
  std::vector<TRun> Runs_;
  std::vector<int32_t> Next_;  // the older run of the same cell
};

template <class TSame>
bool TRepeatedRuns::Find(uint32_t Length, double StartX, double StartY, double EndX, double EndY, double Tolerance,
                         size_t& Budget, TSame Same) const {
  constexpr int64_t kMaxCells = 64;
  Asked_ = false;
  if (Runs_.empty()) return false;
  if (Heads_.empty()) return false;
  auto accept = [&](int32_t I) {
    const TRun& r = Runs_[static_cast<size_t>(I)];
    return Near(r, Length, StartX, StartY, EndX, EndY, Tolerance) && Same(r);
  };
  const int64_t x0 = Column(StartX - Tolerance), x1 = Column(StartX + Tolerance);
  const int64_t y0 = Row(StartY - Tolerance), y1 = Row(StartY + Tolerance);
  if (x0 == x1 && y0 == y1) {
    // Most runs are small against a cell: one to look through.
    Asked_ = Tolerance >= 0;
    AskedX_ = StartX;
    AskedY_ = StartY;
    AskedColumn_ = x0;
    AskedRow_ = y0;
    for (int32_t i = Head(x0, y0); i >= 0; i = Next_[static_cast<size_t>(i)]) {
      if (Budget == 0) return false;
      --Budget;
      if (accept(i)) return true;
    }
    return false;
  }
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells) {
    // Huge text: a plain walk.
    for (size_t i = 0; i < Runs_.size(); ++i) {
      if (Budget == 0) return false;
      --Budget;
      if (accept(static_cast<int32_t>(i))) return true;
    }
    return false;
  }
  for (int64_t cy = y0; cy <= y1; ++cy)
    for (int64_t cx = x0; cx <= x1; ++cx)
      for (int32_t i = Head(cx, cy); i >= 0; i = Next_[static_cast<size_t>(i)]) {
        if (Budget == 0) return false;
        --Budget;
        if (accept(i)) return true;
      }
  return false;
}

}  // namespace pagelore
