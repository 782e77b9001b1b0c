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
  Heads_.clear();
  Outside_.clear();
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

void TRepeatedRuns::Keep(double X, double Y, const TRun& Run) {
  if (Heads_.empty()) {
    Heads_.assign(size_t(Columns_) * size_t(Rows_), -1);
    Runs_.reserve(256);
    Next_.reserve(256);
  }
  const int64_t column = Column(X), row = Row(Y);
  int32_t& head = InGrid(column, row) ? Heads_[size_t(row) * size_t(Columns_) + size_t(column)]
                                      : Outside_.try_emplace(OutsideKey(column, row), -1).first->second;
  Next_.push_back(head);
  head = static_cast<int32_t>(Runs_.size());
  Runs_.push_back(Run);
}

}  // namespace pagelore
