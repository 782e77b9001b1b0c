// TRecordStore: the indirect-object records of a document, one compact
// record per object, in blocks that never move, so a record's address holds
// for the document's lifetime.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace pagelore {

template <class TRecord>
class TRecordStore {
  static_assert(std::is_trivially_destructible_v<TRecord>, "records are dropped without being destroyed");

 public:
  size_t size() const { return Size_; }
  TRecord* operator[](size_t I) const {
    return std::launder(reinterpret_cast<TRecord*>(Blocks_[I / kBlock][I % kBlock].Bytes));
  }
  // A new record, value-initialised, at the end.
  TRecord* Add() {
    // Blocks are left uninitialised: each record is made when it is added.
    if (Size_ == Blocks_.size() * kBlock) Blocks_.emplace_back(new TSlot[kBlock]);
    const size_t i = Size_++;
    return new (Blocks_[i / kBlock][i % kBlock].Bytes) TRecord{};
  }
  // Drops the last record (its block stays for the next one).
  void PopBack() { --Size_; }
  // Keeps the first N records.
  void Truncate(size_t N) {
    if (N < Size_) Size_ = N;
  }
  void clear() {
    Blocks_.clear();
    Size_ = 0;
  }

 private:
  static constexpr size_t kBlock = 1024;
  struct TSlot {
    alignas(TRecord) unsigned char Bytes[sizeof(TRecord)];
  };
  std::vector<std::unique_ptr<TSlot[]>> Blocks_;
  size_t Size_ = 0;
};

}  // namespace pagelore
