// TFileBytes: the bytes of one file, either held in memory whole (small
// files, pipes, bytes given) or read from the open file when asked, through
// positioned reads into the caller's buffers. Nothing is mapped: another
// program that cuts the file short can only make a read come up short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace pagelore {

// The most bytes read from a stream of unknown size (a pipe, standard input).
constexpr int64_t kMaxStreamBytes = sizeof(void*) >= 8 ? int64_t(4) << 30 : int64_t(1) << 30;

// Files up to this size are read whole when they are opened (see Read).
constexpr int64_t kCopyFilesBelow = int64_t(4) << 20;

class TFileBytes {
 public:
  TFileBytes() = default;
  // Bytes already in memory, kept here. Not explicit: whatever loads a file
  // takes a file text the same way.
  TFileBytes(std::string Bytes);
  ~TFileBytes();
  TFileBytes(TFileBytes&& Other) noexcept;
  TFileBytes& operator=(TFileBytes&& Other) noexcept;
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;

  int64_t Size() const { return Size_; }
  // True when every byte is in memory (View holds them); false when they
  // are read from the open file as they are asked for.
  bool Held() const { return !File_.Valid(); }
  // The held bytes; empty for a file read as it is asked.
  std::string_view View() const { return ReadWhole_ ? std::string_view(ReadWhole_.get(), ReadSize_) : Held_; }
  // Count bytes at Offset (fewer past the end) into Out, which is
  // overwritten: from memory, or read from the file. A read that the file
  // no longer answers (another program cut it) comes back filled with
  // zeros up to the size the file had, and Changed() says so from then on.
  void ReadAt(int64_t Offset, size_t Count, char* Out) const;
  // True when another program has changed or cut the file since it was
  // opened, or a read came up short: what it gives can no longer be trusted
  // (false for bytes held).
  bool Changed() const;

  // The whole of File from its start. False, with Reason, when the file holds
  // more than MaxBytes or its bytes do not fit in memory. A file of up to
  // CopyBelow bytes (and a stream without a size, a pipe) is read at once;
  // a larger one is kept open and read in pieces as they are needed. On
  // Windows every file is kept open: the open's read-only sharing keeps
  // writers out while the bytes live.
  static bool Read(platform::TFileHandle File, int64_t MaxBytes, TFileBytes& Out, std::string& Reason,
                   int64_t CopyBelow = kCopyFilesBelow);

 private:
  void Release();

  // The file kept open for reading: on Windows its sharing stops every
  // writer; elsewhere its state is compared with the one it was opened in.
  platform::TFileHandle File_;
  // On Windows, a file read whole is kept open too, for its sharing alone.
  platform::TFileHandle Guard_;
  platform::TFileIdentity Opened_;
  bool Checked_ = false;
  int64_t Size_ = 0;
  mutable bool Short_ = false;
  std::string Held_;
  // A small file read whole: its bytes come straight from the read, with no
  // zeroed string filled first.
  std::unique_ptr<char[]> ReadWhole_;
  size_t ReadSize_ = 0;
};

}  // namespace pagelore
