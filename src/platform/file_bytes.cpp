#include "platform/file_bytes.h"

#include <algorithm>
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

TFileBytes::TFileBytes(std::string Bytes) : Held_(std::move(Bytes)), View_(Held_) {}

TFileBytes::~TFileBytes() {
  Release();
}

TFileBytes::TFileBytes(TFileBytes&& Other) noexcept {
  *this = std::move(Other);
}

TFileBytes& TFileBytes::operator=(TFileBytes&& Other) noexcept {
  if (this == &Other) return *this;
  Release();
  Mapping_ = std::exchange(Other.Mapping_, {});
  File_ = std::exchange(Other.File_, {});
  Opened_ = Other.Opened_;
  Checked_ = Other.Checked_;
  Held_ = std::move(Other.Held_);
  // A moved string may have moved its bytes (short strings live inside it).
  View_ = Mapping_.Data ? std::string_view(Mapping_.Data, Mapping_.Size) : std::string_view(Held_);
  Other.Held_.clear();
  Other.View_ = {};
  return *this;
}

void TFileBytes::Release() {
  platform::UnmapFile(Mapping_);
  platform::CloseFile(File_);
  File_ = {};
  Held_.clear();
  View_ = {};
}

bool TFileBytes::Changed() const {
  if (!Mapping_.Data || !Checked_) return false;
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
#ifdef _WIN32
    // The open's sharing keeps writers out while the handle lives: mapping is safe.
    CopyBelow = 0;
#endif
    if (size > CopyBelow) {
      Out.Mapping_ = platform::MapFile(File, static_cast<size_t>(size));
      if (Out.Mapping_.Data) {
        Out.View_ = std::string_view(Out.Mapping_.Data, Out.Mapping_.Size);
        Out.File_ = platform::DuplicateFile(File);
        Out.Checked_ = platform::FileIdentityOf(Out.File_, Out.Opened_);
        return true;
      }
    }
    // Not mappable (a special file, or no room left in the address space for a
    // view): the bytes are read instead.
    std::string bytes(static_cast<size_t>(size), '\0');
    platform::SeekFile(File, 0, 0);
    const int64_t got = platform::ReadFile(File, bytes.data(), size);
    bytes.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    Out = TFileBytes(std::move(bytes));
    return true;
  } catch (const std::bad_alloc&) {
    Out = TFileBytes();
    Reason = size < 0 ? std::string("the stream does not fit in this process's memory")
                      : "the file holds " + SizeText(size) + ", more than fits in this process's memory";
    return false;
  }
}

}  // namespace pagelore
