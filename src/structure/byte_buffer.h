// TByteBuffer: a read cursor over a byte source, used by the CMap tokenizer and
// the font layer. Look-ahead never moves the position; reads never run past
// the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore {

// A set of byte values for the look-ahead searches.
class TByteSet {
 public:
  constexpr TByteSet() = default;
  constexpr explicit TByteSet(std::string_view Bytes) {
    for (char c : Bytes) Bits_[static_cast<unsigned char>(c)] = true;
  }
  constexpr void Add(unsigned char Byte) { Bits_[Byte] = true; }
  constexpr bool Contains(unsigned char Byte) const { return Bits_[Byte]; }

 private:
  std::array<bool, 256> Bits_{};
};

class TByteBuffer {
 public:
  enum class TSourceKind : uint8_t { ByteString, MemoryRange };

  TByteBuffer() = default;
  TByteBuffer(const TByteBuffer&) = delete;
  TByteBuffer& operator=(const TByteBuffer&) = delete;

  // Back to an empty source at position 0.
  void Clear();
  // The cursor keeps its own copy of Bytes.
  void SetText(std::string Bytes);
  // The cursor reads Bytes in place; they must outlive it (or the next Set/Clear).
  void SetMemory(std::string_view Bytes);

  TSourceKind SourceKind() const { return Kind_; }
  int64_t Length() const { return static_cast<int64_t>(View_.size()); }
  int64_t Position() const { return Position_; }
  bool AtEnd() const { return Position_ >= Length(); }
  // The byte Offset bytes after the position; -1 outside the source.
  int ByteAt(int64_t Offset) const;

  // The next min(N, remaining) bytes, viewed in place; the position moves past them.
  std::string_view ReadChunk(int64_t N);
  // ReadChunk as an owned string (a negative N reads nothing).
  std::string ReadText(int64_t N) { return std::string(ReadChunk(N)); }
  // Moves to P when 0 <= P <= Length; otherwise nothing changes.
  void SeekTo(int64_t P);
  // Moves N bytes on when that stays within the source.
  void Skip(int64_t N) {
    if (N >= -Position_ && N <= Length() - Position_) Position_ += N;
  }

  // Distance from the position to the first byte equal to B, in Set or not in
  // Set (0 for the current byte); -1 when the source ends first.
  int64_t FindByte(unsigned char B) const;
  int64_t FindAnyOf(const TByteSet& Set) const;
  int64_t FindNotIn(const TByteSet& Set) const;

 private:
  TSourceKind Kind_ = TSourceKind::ByteString;
  std::string Owned_;
  std::string_view View_;
  int64_t Position_ = 0;
};

}  // namespace pagelore
