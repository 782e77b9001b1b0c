// TFileBytes: the whole of a file as one read-only run of bytes, mapped into
// memory where the system can map it and read where it cannot (pipes, special
// files), or bytes that were in memory already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace pagelore {

// The most bytes read from a stream of unknown size (a pipe, standard input).
constexpr int64_t kMaxStreamBytes = sizeof(void*) >= 8 ? int64_t(4) << 30 : int64_t(1) << 30;

// Files up to this size are read whole rather than mapped (see Read).
constexpr int64_t kCopyFilesBelow = int64_t(32) << 20;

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

  std::string_view View() const { return View_; }
  bool Mapped() const { return Mapping_.Data != nullptr; }
  // True when another program has changed or cut the mapped file since it
  // was opened: its bytes can no longer be read safely (false for bytes held).
  bool Changed() const;

  // The whole of File from its start. False, with Reason, when the file holds
  // more than MaxBytes or its bytes do not fit in memory. A file of up to
  // CopyBelow bytes is read into memory rather than mapped (off Windows):
  // what another program then does to it cannot reach the bytes read.
  static bool Read(platform::TFileHandle File, int64_t MaxBytes, TFileBytes& Out, std::string& Reason,
                   int64_t CopyBelow = kCopyFilesBelow);

 private:
  void Release();

  platform::TFileMapping Mapping_;
  // The mapped file, kept open: on Windows its sharing stops every writer;
  // elsewhere its state is compared with the one it was opened in.
  platform::TFileHandle File_;
  platform::TFileIdentity Opened_;
  bool Checked_ = false;
  std::string Held_;
  std::string_view View_;
};

}  // namespace pagelore
