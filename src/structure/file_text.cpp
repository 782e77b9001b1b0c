/*
 * Serves a document's bytes by text position, shifted by Start_ from file offsets. Held text is
 * answered as views of Whole_; otherwise reads go through ReadInto, with Peek keeping a small
 * window and Find and RFind sharing a separate scan buffer, so searching does not push out the
 * window. Reset has to come before reads of a new file, because it also drops both buffers. The
 * const reads refill these buffers, so a view from Peek or Scan lasts only until the next refill.
 */
#include "structure/file_text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace pagelore {

namespace {

// Small reads are served from a window of this size around them: objects of
// a page lie near each other, and a reader asks for their bytes in turn.
constexpr int64_t kWindowBytes = int64_t(64) << 10;
constexpr int64_t kWindowAlign = int64_t(4) << 10;
// Searches read the text in stretches of this size.
constexpr int64_t kScanBytes = int64_t(256) << 10;

// The last Needle in Hay that starts at or before Pos: the first byte is
// looked for, the rest compared only where it stands (a search from the end
// that compared at every place cost a call each).
size_t LastOf(std::string_view Hay, std::string_view Needle, size_t Pos) {
  const size_t n = Needle.size();
  if (n > Hay.size()) return std::string_view::npos;
  // Handled before Needle[0] is touched; an empty needle matches at the start position itself.
  if (n == 0) return std::min(Pos, Hay.size());
  const char* data = Hay.data();
  const char first = Needle[0];
#if defined(__GLIBC__)
  // The C library's search from the end goes a vector at a time: a repair
  // looks for keywords the file may not hold at all, over the whole file.
  for (size_t end = std::min(Pos, Hay.size() - n) + 1; end > 0;) {
    // end counts the bytes still to look in, so the hit may be at most end - 1. For "abc" in
    // "abcabc" it starts at 3 + 1 = 4 and finds the 'a' at 3; a failed compare lowers end to p,
    // which leaves that place out.
    const void* hit = memrchr(data, first, end);
    if (!hit) break;
    const size_t p = static_cast<size_t>(static_cast<const char*>(hit) - data);
    if (std::char_traits<char>::compare(data + p + 1, Needle.data() + 1, n - 1) == 0) return p;
    end = p;
  }
#else
  for (size_t p = std::min(Pos, Hay.size() - n) + 1; p-- > 0;) {
    if (data[p] != first) continue;
    if (std::char_traits<char>::compare(data + p + 1, Needle.data() + 1, n - 1) == 0) return p;
  }
#endif
  return std::string_view::npos;
}

}  // namespace

void TFileText::Reset(const TFileBytes* File, int64_t Start) {
  File_ = File;
  Start_ = Start < -1 ? -1 : Start;
  Padded_.clear();
  Padded_.shrink_to_fit();
  Whole_ = {};
  Window_.clear();
  // -1 marks the buffer as empty, so bytes of the previous file are never served for the new one.
  WindowAt_ = -1;
  ScanBuffer_.clear();
  ScanAt_ = -1;
  const int64_t fileSize = File ? File->Size() : 0;
  // With Start_ -1 the subtraction adds the extra line end: a 100-byte file gives a text of 101.
  Size_ = std::max<int64_t>(fileSize - Start_, 0);
  Held_ = !File || File->Held();
  if (!Held_) return;
  const std::string_view bytes = File ? File->View() : std::string_view();
  if (Start_ >= 0) {
    Whole_ =
        Start_ <= static_cast<int64_t>(bytes.size()) ? bytes.substr(static_cast<size_t>(Start_)) : bytes.substr(0, 0);
    Size_ = static_cast<int64_t>(Whole_.size());
  } else {
    Padded_.reserve(bytes.size() + 1);
    Padded_.assign(1, '\n').append(bytes);
    Whole_ = Padded_;
    Size_ = static_cast<int64_t>(Whole_.size());
  }
}

void TFileText::ReadInto(int64_t Offset, size_t Count, char* Out) const {
  if (Count == 0) return;
  int64_t at = Offset + Start_;
  // Only text offset 0 with Start_ -1 gets here: the line end is made up, and the rest is read
  // from file offset 0.
  if (at < 0) {
    *Out++ = '\n';
    --Count;
    at = 0;
  }
  File_->ReadAt(at, Count, Out);
}

std::string_view TFileText::Peek(int64_t Offset, int64_t Count) const {
  if (Offset < 0 || Offset >= Size_ || Count <= 0) return {};
  Count = std::min(Count, Size_ - Offset);
  if (Held_) return Whole_.substr(static_cast<size_t>(Offset), static_cast<size_t>(Count));
  // A piece this large becomes the window exactly as asked, without reading around it.
  if (Count > kWindowBytes / 2) {
    Window_.resize(static_cast<size_t>(Count));
    WindowAt_ = Offset;
    ReadInto(Offset, static_cast<size_t>(Count), Window_.data());
    return Window_;
  }
  const int64_t have = static_cast<int64_t>(Window_.size());
  if (WindowAt_ < 0 || Offset < WindowAt_ || Offset + Count > WindowAt_ + have) {
    // Rounding down loses at most 4095 bytes, so a request of up to 32 KiB still fits in the 64
    // KiB window. Offset 10000 gives a window from 8192, and the view starts 1808 bytes into it.
    WindowAt_ = Offset / kWindowAlign * kWindowAlign;
    const int64_t size = std::min(kWindowBytes, Size_ - WindowAt_);
    Window_.resize(static_cast<size_t>(size));
    ReadInto(WindowAt_, static_cast<size_t>(size), Window_.data());
  }
  return std::string_view(Window_).substr(static_cast<size_t>(Offset - WindowAt_), static_cast<size_t>(Count));
}

std::string_view TFileText::Slice(int64_t Offset, int64_t Count, std::string& Storage) const {
  if (Offset < 0 || Offset >= Size_ || Count <= 0) return {};
  Count = std::min(Count, Size_ - Offset);
  if (Held_) return Whole_.substr(static_cast<size_t>(Offset), static_cast<size_t>(Count));
  if (Count <= kWindowBytes / 2) {
    Storage.assign(Peek(Offset, Count));
    return Storage;
  }
  // Large pieces are read straight into Storage, which saves a copy and leaves the window as it
  // was.
  Storage.resize(static_cast<size_t>(Count));
  ReadInto(Offset, static_cast<size_t>(Count), Storage.data());
  return Storage;
}

int TFileText::ByteAt(int64_t Offset) const {
  if (Offset < 0 || Offset >= Size_) return -1;
  // Through unsigned char, so that byte 0xFF gives 255 and not the -1 that means outside.
  if (Held_) return static_cast<unsigned char>(Whole_[static_cast<size_t>(Offset)]);
  return static_cast<unsigned char>(Peek(Offset, 1)[0]);
}

std::string_view TFileText::Scan(int64_t From, int64_t Count) const {
  Count = std::min(Count, Size_ - From);
  if (Count <= 0) return {};
  const int64_t have = static_cast<int64_t>(ScanBuffer_.size());
  if (ScanAt_ < 0 || From < ScanAt_ || From + Count > ScanAt_ + have) {
    ScanAt_ = From;
    ScanBuffer_.resize(static_cast<size_t>(Count));
    ReadInto(From, static_cast<size_t>(Count), ScanBuffer_.data());
  }
  return std::string_view(ScanBuffer_).substr(static_cast<size_t>(From - ScanAt_), static_cast<size_t>(Count));
}

int64_t TFileText::Find(std::string_view Needle, int64_t From, int64_t To) const {
  const int64_t n = static_cast<int64_t>(Needle.size());
  To = std::min(To, Size_);
  if (From < 0) From = 0;
  if (To - From < n) return npos;
  if (Held_) {
    // Cutting the text at To keeps out a match that starts before To but ends after it.
    const size_t f = Whole_.substr(0, static_cast<size_t>(To)).find(Needle, static_cast<size_t>(From));
    return f == std::string_view::npos ? npos : static_cast<int64_t>(f);
  }
  if (n == 0) return From;
  for (int64_t pos = From;;) {
    const std::string_view piece = Scan(pos, std::min(kScanBytes, To - pos));
    const size_t f = piece.find(Needle);
    if (f != std::string_view::npos) return pos + static_cast<int64_t>(f);
    if (pos + static_cast<int64_t>(piece.size()) >= To) return npos;
    // Steps back n - 1 bytes so a needle across the seam is found: with n = 5, the piece after 0
    // starts at 262140, not 262144.
    pos += static_cast<int64_t>(piece.size()) - (n - 1);
  }
}

int64_t TFileText::RFind(std::string_view Needle, int64_t Last, int64_t Floor) const {
  const int64_t n = static_cast<int64_t>(Needle.size());
  if (Floor < 0) Floor = 0;
  // Also brings the default INT64_MAX down before n is added to it below; a needle longer than the
  // text makes Last negative, which gives npos.
  Last = std::min(Last, Size_ - n);
  if (Last < Floor) return npos;
  if (Held_) {
    const size_t f = LastOf(Whole_, Needle, static_cast<size_t>(Last));
    return f == std::string_view::npos || static_cast<int64_t>(f) < Floor ? npos : static_cast<int64_t>(f);
  }
  if (n == 0) return Last;
  for (int64_t end = Last + n;;) {
    const int64_t begin = std::max(Floor, end - kScanBytes);
    const std::string_view piece = Scan(begin, end - begin);
    const size_t f = LastOf(piece, Needle, std::string_view::npos);
    if (f != std::string_view::npos) return begin + static_cast<int64_t>(f);
    if (begin == Floor) return npos;
    // Starts from begin on are ruled out, so the next match may start at begin - 1 at the latest
    // and end n bytes later. With n = 9 and begin = 737865, the next piece ends at 737873.
    end = begin + n - 1;
  }
}

}  // namespace pagelore
