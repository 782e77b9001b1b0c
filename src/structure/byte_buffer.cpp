#include "structure/byte_buffer.h"

#include <algorithm>
#include <cstring>

namespace pagelore {

void TByteBuffer::Clear() {
  Kind_ = TSourceKind::ByteString;
  Owned_.clear();
  Owned_.shrink_to_fit();
  View_ = {};
  Position_ = 0;
}

void TByteBuffer::SetText(std::string Bytes) {
  Clear();
  Owned_ = std::move(Bytes);
  View_ = Owned_;
}

void TByteBuffer::SetMemory(std::string_view Bytes) {
  Clear();
  Kind_ = TSourceKind::MemoryRange;
  View_ = Bytes;
}

int TByteBuffer::ByteAt(int64_t Offset) const {
  if (Offset < -Position_ || Offset >= Length() - Position_) return -1;
  return static_cast<unsigned char>(View_[static_cast<size_t>(Position_ + Offset)]);
}

std::string_view TByteBuffer::ReadChunk(int64_t N) {
  if (N <= 0 || AtEnd()) return {};
  int64_t take = std::min<int64_t>(N, Length() - Position_);
  std::string_view out = View_.substr(static_cast<size_t>(Position_), static_cast<size_t>(take));
  Position_ += take;
  return out;
}

void TByteBuffer::SeekTo(int64_t P) {
  if (P >= 0 && P <= Length()) Position_ = P;
}

int64_t TByteBuffer::FindByte(unsigned char B) const {
  if (AtEnd()) return -1;
  const char* start = View_.data() + Position_;
  const void* hit = std::memchr(start, B, static_cast<size_t>(Length() - Position_));
  return hit ? static_cast<const char*>(hit) - start : -1;
}

int64_t TByteBuffer::FindAnyOf(const TByteSet& Set) const {
  for (int64_t p = Position_; p < Length(); ++p)
    if (Set.Contains(static_cast<unsigned char>(View_[static_cast<size_t>(p)]))) return p - Position_;
  return -1;
}

int64_t TByteBuffer::FindNotIn(const TByteSet& Set) const {
  for (int64_t p = Position_; p < Length(); ++p)
    if (!Set.Contains(static_cast<unsigned char>(View_[static_cast<size_t>(p)]))) return p - Position_;
  return -1;
}

}  // namespace pagelore
