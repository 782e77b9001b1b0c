#include "platform/file_bytes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace pagelore {

namespace {

// Streams of unknown size (pipes) are read in pieces of this size.
constexpr int64_t kStreamChunk = int64_t(1) << 16;
// A stream's header must lie in its first kilobyte.
constexpr int64_t kHeaderWindow = 1024;

std::string SizeText(int64_t Bytes) {
  return std::to_string(Bytes) + " bytes";
}

}  // namespace

TFileBytes::TFileBytes(std::string Bytes) : Size_(static_cast<int64_t>(Bytes.size())), Held_(std::move(Bytes)) {}

TFileBytes::~TFileBytes() {
  Release();
}

TFileBytes::TFileBytes(TFileBytes&& Other) noexcept {
  *this = std::move(Other);
}

TFileBytes& TFileBytes::operator=(TFileBytes&& Other) noexcept {
  if (this == &Other) return *this;
  Release();
  File_ = std::exchange(Other.File_, {});
  Guard_ = std::exchange(Other.Guard_, {});
  Opened_ = Other.Opened_;
  Checked_ = std::exchange(Other.Checked_, false);
  Size_ = std::exchange(Other.Size_, 0);
  Short_ = std::exchange(Other.Short_, false);
  Held_ = std::move(Other.Held_);
  Other.Held_.clear();
  ReadWhole_ = std::move(Other.ReadWhole_);
  ReadSize_ = std::exchange(Other.ReadSize_, 0);
  return *this;
}

void TFileBytes::Release() {
  platform::CloseFile(File_);
  platform::CloseFile(Guard_);
  File_ = {};
  Guard_ = {};
  Checked_ = false;
  Size_ = 0;
  Short_ = false;
  Held_.clear();
  ReadWhole_.reset();
  ReadSize_ = 0;
}

void TFileBytes::ReadAt(int64_t Offset, size_t Count, char* Out) const {
  if (Count == 0) return;
  if (!File_.Valid()) {
    std::memcpy(Out, View().data() + Offset, Count);
    return;
  }
  const int64_t got = platform::ReadFileAt(File_, Offset, Out, static_cast<int64_t>(Count));
  if (got < static_cast<int64_t>(Count)) {
    const size_t have = static_cast<size_t>(std::max<int64_t>(got, 0));
    std::memset(Out + have, 0, Count - have);
    Short_ = true;
  }
}

bool TFileBytes::Changed() const {
  if (!File_.Valid()) return false;
  if (Short_) return true;
  if (!Checked_) return false;
  platform::TFileIdentity now;
  return !platform::FileIdentityOf(File_, now) || !(now == Opened_);
}

bool TFileBytes::Read(platform::TFileHandle File, int64_t MaxBytes, TFileBytes& Out, std::string& Reason,
                      int64_t CopyBelow) {
  Out = TFileBytes();
  Reason.clear();
  const int64_t size = platform::SeekFile(File, 0, 2);
  try {
    if (size < 0) {
      // No size to ask for (a pipe): read to its end from where it stands,
      // once its first kilobyte shows a PDF header (a pipe of anything else
      // could run on without end), and up to a bound.
      const int64_t bound = std::min(MaxBytes, kMaxStreamBytes);
      std::string bytes(kHeaderWindow, '\0');
      bytes.resize(static_cast<size_t>(platform::ReadFile(File, bytes.data(), kHeaderWindow)));
      const std::string_view head = bytes;
      if (head.find("%PDF-") == std::string_view::npos && head.find("%!PS-Adobe-") == std::string_view::npos) {
        Reason = "is not a PDF file (it has no PDF header)";
        return false;
      }
      for (;;) {
        const size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(kStreamChunk));
        const int64_t got = platform::ReadFile(File, bytes.data() + at, kStreamChunk);
        bytes.resize(at + static_cast<size_t>(got));
        if (got <= 0) break;
        if (static_cast<int64_t>(bytes.size()) > bound) {
          Reason = "the stream holds more than the " + SizeText(bound) + " read from a stream";
          return false;
        }
      }
      Out = TFileBytes(std::move(bytes));
      return true;
    }
    if (size > MaxBytes) {
      Reason = "the file holds " + SizeText(size) + ", more than the " + SizeText(MaxBytes) + " this process can hold";
      return false;
    }
    if (size == 0) return true;
    if (size > CopyBelow) {
      // Read as it is needed, through a handle of its own: a large file costs
      // the memory of what is read, and whatever another program does to it
      // can only make a read come up short.
      Out.File_ = platform::DuplicateFile(File);
      if (Out.File_.Valid()) {
        Out.Size_ = size;
        Out.Checked_ = platform::FileIdentityOf(Out.File_, Out.Opened_);
        return true;
      }
    }
    // A small file (or one whose handle cannot be kept): the bytes are read now.
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(size)]);
    platform::SeekFile(File, 0, 0);
    const int64_t got = std::max<int64_t>(platform::ReadFile(File, bytes.get(), size), 0);
    Out.ReadWhole_ = std::move(bytes);
    Out.ReadSize_ = static_cast<size_t>(got);
    Out.Size_ = got;
#ifdef _WIN32
    Out.Guard_ = platform::DuplicateFile(File);
#endif
    return true;
  } catch (const std::bad_alloc&) {
    Out = TFileBytes();
    Reason = size < 0 ? std::string("the stream does not fit in this process's memory")
                      : "the file holds " + SizeText(size) + ", more than fits in this process's memory";
    return false;
  }
}

}  // namespace pagelore
