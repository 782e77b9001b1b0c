// TRecordStore: the indirect-object records of a document, one compact
// record per object, in blocks that never move, so a record's address holds
// for the document's lifetime.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/platform.h"

namespace pagelore {

template <class TRecord>
class TRecordStore {
  static_assert(std::is_trivially_destructible_v<TRecord>, "records are dropped without being destroyed");

 public:
  TRecordStore() = default;
  TRecordStore(const TRecordStore&) = delete;
  TRecordStore& operator=(const TRecordStore&) = delete;
  ~TRecordStore() { clear(); }

  size_t size() const { return Size_; }
  TRecord* operator[](size_t I) const {
    return std::launder(reinterpret_cast<TRecord*>(Blocks_[I / kBlock][I % kBlock].Bytes));
  }
  // Room for Count records in all, made ahead in one piece when that many
  // would fill large pages (a big file's table says how many it holds).
  // Only an empty store takes it; records past it go to blocks as usual.
  void Reserve(size_t Count) {
    if (Size_ != 0 || !Blocks_.empty() || Count < kArenaRecords || Count > SIZE_MAX / sizeof(TSlot) / 2) return;
    const size_t blocks = (Count + kBlock - 1) / kBlock;
    void* arena = platform::AllocateRecordArena(blocks * kBlock * sizeof(TSlot), ArenaBytes_);
    if (!arena) return;
    Arena_ = arena;
    TSlot* slots = static_cast<TSlot*>(arena);
    Blocks_.reserve(blocks);
    for (size_t b = 0; b < blocks; ++b) Blocks_.push_back(slots + b * kBlock);
    ArenaBlocks_ = blocks;
  }
  // A new record, value-initialised, at the end.
  TRecord* Add() {
    // Blocks are left uninitialised: each record is made when it is added.
    if (Size_ == Blocks_.size() * kBlock) Blocks_.push_back(new TSlot[kBlock]);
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
    for (size_t b = ArenaBlocks_; b < Blocks_.size(); ++b) delete[] Blocks_[b];
    Blocks_.clear();
    platform::FreeRecordArena(Arena_, ArenaBytes_);
    Arena_ = nullptr;
    ArenaBytes_ = 0;
    ArenaBlocks_ = 0;
    Size_ = 0;
  }

 private:
  static constexpr size_t kBlock = 1024;
  struct TSlot {
    alignas(TRecord) unsigned char Bytes[sizeof(TRecord)];
  };
  // Below this many records (some 2 MiB of them) blocks of their own serve.
  static constexpr size_t kArenaRecords = (size_t(2) << 20) / sizeof(TSlot);
  std::vector<TSlot*> Blocks_;  // the first ArenaBlocks_ lie in the arena
  void* Arena_ = nullptr;
  size_t ArenaBytes_ = 0;
  size_t ArenaBlocks_ = 0;
  size_t Size_ = 0;
};

}  // namespace pagelore
