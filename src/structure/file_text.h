// TFileText: the text of a document over its file's bytes. Position 0 is
// where the offsets of the file count from (its header, or for a file
// without one that starts with an object, a line end put before it). The
// bytes come from memory when the file is held, otherwise through positioned
// reads, with the last pieces read kept for the next look.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_bytes.h"

namespace pagelore {

class TFileText {
 public:
  static constexpr int64_t npos = -1;

  TFileText() = default;
  TFileText(const TFileText&) = delete;
  TFileText& operator=(const TFileText&) = delete;

  // The text of File from file offset Start on; Start -1 puts a line end
  // before the file's first byte.
  void Reset(const TFileBytes* File, int64_t Start);
  int64_t Size() const { return Size_; }
  // True when the whole text is in memory: Whole() is then a view of it.
  bool Held() const { return Held_; }
  std::string_view Whole() const { return Whole_; }

  // [Offset, Offset + Count) clipped to the text: a view of the held text,
  // or of Storage, into which the bytes were read.
  std::string_view Slice(int64_t Offset, int64_t Count, std::string& Storage) const;
  // The same as a view that holds only until the next read of this text.
  std::string_view Peek(int64_t Offset, int64_t Count) const;
  // The byte at Offset, -1 outside the text.
  int ByteAt(int64_t Offset) const;
  // The first Needle lying wholly in [From, To), or npos.
  int64_t Find(std::string_view Needle, int64_t From, int64_t To = INT64_MAX) const;
  // The last Needle that starts at or before Last and lies wholly in
  // [Floor, Size()), or npos.
  int64_t RFind(std::string_view Needle, int64_t Last = INT64_MAX, int64_t Floor = 0) const;

 private:
  // Count bytes at text offset Offset (inside the text) into Out.
  void ReadInto(int64_t Offset, size_t Count, char* Out) const;
  // The scan buffer made to hold [From, From + Count) (clipped), read if need be.
  std::string_view Scan(int64_t From, int64_t Count) const;

  const TFileBytes* File_ = nullptr;
  int64_t Start_ = 0;
  int64_t Size_ = 0;
  bool Held_ = true;
  std::string_view Whole_;
  // A held file without a header that starts with an object: its text with
  // the line end before it.
  std::string Padded_;
  // The last small piece read, for the reads around it that follow.
  mutable std::string Window_;
  mutable int64_t WindowAt_ = -1;
  // The last stretch a search read.
  mutable std::string ScanBuffer_;
  mutable int64_t ScanAt_ = -1;
};

}  // namespace pagelore
