// TRawAnalyser: finds object headers ("n g obj") and the last trailer by
// scanning the whole file, for files whose cross-reference data is unusable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagelore {

class TFileText;

class TRawAnalyser {
 public:
  // Reads the text in stretches: a file read in pieces is never held whole.
  void Scan(const TFileText& Text);

  int32_t ObjectCount() const { return static_cast<int32_t>(ObjNums_.size()); }
  int32_t ObjNumAt(int32_t i) const { return InRange(i) ? ObjNums_[static_cast<size_t>(i)] : 0; }
  int32_t GenNumAt(int32_t i) const { return InRange(i) ? GenNums_[static_cast<size_t>(i)] : 0; }
  int64_t LocationAt(int32_t i) const { return InRange(i) ? Locations_[static_cast<size_t>(i)] : 0; }
  const std::string& Trailer() const { return Trailer_; }

 private:
  bool InRange(int32_t i) const { return i >= 0 && static_cast<size_t>(i) < ObjNums_.size(); }
  // The headers of the "obj" keywords that start in [From, To) of T, which
  // begins at text offset Base.
  void ScanHeaders(std::string_view T, int64_t Base, size_t From, size_t To);
  std::vector<int32_t> ObjNums_;
  std::vector<int32_t> GenNums_;
  std::vector<int64_t> Locations_;
  std::string Trailer_;
};

}  // namespace pagelore
