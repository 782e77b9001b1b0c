#include "funnel/repeated_runs.h"

#include <algorithm>
#include <cmath>

namespace pagelore {

namespace {

// Cells of about this many units, and no more than this many a side.
constexpr double kCellSize = 16.0;
constexpr double kMaxCellsPerSide = 64;

}  // namespace

void TRepeatedRuns::Reset(double Left, double Bottom, double Right, double Top) {
  Runs_.clear();
  Next_.clear();
  // Every cell's head is left for the next stamp; when the stamps come round the grid is made afresh.
  if (++Stamp_ == 0) {
    Heads_.clear();
    Stamp_ = 1;
  }
  Outside_.clear();
  Asked_ = false;
  const double width = Right - Left, height = Top - Bottom;
  if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
    Left = Bottom = 0;
    Columns_ = Rows_ = 1;
    PerColumn_ = PerRow_ = 0;
    Left_ = Bottom_ = 0;
    return;
  }
  Left_ = Left;
  Bottom_ = Bottom;
  Columns_ = static_cast<int32_t>(std::clamp(std::ceil(width / kCellSize), 1.0, kMaxCellsPerSide));
  Rows_ = static_cast<int32_t>(std::clamp(std::ceil(height / kCellSize), 1.0, kMaxCellsPerSide));
  PerColumn_ = Columns_ / width;
  PerRow_ = Rows_ / height;
}

void TRepeatedRuns::MakeHeads() {
  const size_t cells = size_t(Columns_) * size_t(Rows_);
  if (Heads_.size() != cells) Heads_.assign(cells, THead{});
  Runs_.reserve(256);
  Next_.reserve(256);
}

int32_t& TRepeatedRuns::OutsideHead(int64_t Column, int64_t Row) {
  return Outside_.try_emplace(OutsideKey(Column, Row), -1).first->second;
}

}  // namespace pagelore
