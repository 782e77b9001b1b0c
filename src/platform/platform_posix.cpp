// The POSIX half of the platform layer.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/ansi_codepage.h"
#include "platform/platform.h"
#include "platform/unicode.h"

namespace pagelore::platform {

namespace {
// The UTF-8 name the file calls take. A name with a NUL inside would
// silently open a shorter name, so it names no file at all.
bool NativeName(std::u16string_view Name, std::string& Out) {
  if (Name.empty() || Name.find(u'\0') != std::u16string_view::npos) return false;
  Out = Utf16ToUtf8(Name);
  return true;
}
}  // namespace

bool FileExists(std::u16string_view Name) {
  std::string name;
  if (!NativeName(Name, name)) return false;
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  return !S_ISDIR(st.st_mode);
}

TFileHandle OpenFile(std::u16string_view Name, TFileAccess Access, TFileShare Share) {
  int flags = Access == TFileAccess::Read ? O_RDONLY : Access == TFileAccess::Write ? O_WRONLY : O_RDWR;
  std::string name;
  if (!NativeName(Name, name)) return {};
  int fd = ::open(name.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {};
  }
  // Sharing rules are advisory here: a shared lock when others may read, an
  // exclusive one otherwise; a lock that cannot be had does not stop a read.
  if (Share == TFileShare::Exclusive)
    flock(fd, LOCK_EX | LOCK_NB);
  else if (Share == TFileShare::Read)
    flock(fd, LOCK_SH | LOCK_NB);
  return {fd};
}

TFileHandle CreateFile(std::u16string_view Name) {
  std::string name;
  if (!NativeName(Name, name)) return {};
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return {};
  return {fd};
}

int64_t ReadFile(TFileHandle File, void* Buffer, int64_t Count) {
  if (!File.Valid() || Count <= 0) return 0;
  int64_t total = 0;
  char* p = static_cast<char*>(Buffer);
  while (total < Count) {
    ssize_t n = ::read(static_cast<int>(File.Handle), p + total, static_cast<size_t>(Count - total));
    if (n <= 0) break;
    total += n;
  }
  return total;
}

int64_t WriteFile(TFileHandle File, const void* Buffer, int64_t Count) {
  if (!File.Valid() || Count <= 0) return 0;
  int64_t total = 0;
  const char* p = static_cast<const char*>(Buffer);
  while (total < Count) {
    ssize_t n = ::write(static_cast<int>(File.Handle), p + total, static_cast<size_t>(Count - total));
    if (n <= 0) break;
    total += n;
  }
  return total;
}

int64_t SeekFile(TFileHandle File, int64_t Offset, int Origin) {
  if (!File.Valid()) return -1;
  int whence = Origin == 0 ? SEEK_SET : Origin == 1 ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(static_cast<int>(File.Handle), static_cast<off_t>(Offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool SetFileSize(TFileHandle File, int64_t Size) {
  return File.Valid() && ::ftruncate(static_cast<int>(File.Handle), static_cast<off_t>(Size)) == 0;
}

void CloseFile(TFileHandle File) {
  if (File.Valid()) ::close(static_cast<int>(File.Handle));
}

int64_t ReadFileAt(TFileHandle File, int64_t Offset, void* Buffer, int64_t Count) {
  if (!File.Valid() || Count <= 0 || Offset < 0) return 0;
  int64_t total = 0;
  char* p = static_cast<char*>(Buffer);
  while (total < Count) {
    ssize_t n = ::pread(static_cast<int>(File.Handle), p + total, static_cast<size_t>(Count - total),
                        static_cast<off_t>(Offset + total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  return total;
}

TFileHandle DuplicateFile(TFileHandle File) {
  if (!File.Valid()) return {};
  int fd = ::fcntl(static_cast<int>(File.Handle), F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? TFileHandle{} : TFileHandle{fd};
}

bool FileIdentityOf(TFileHandle File, TFileIdentity& Out) {
  struct stat st;
  if (!File.Valid() || ::fstat(static_cast<int>(File.Handle), &st) != 0) return false;
  Out.Device = static_cast<uint64_t>(st.st_dev);
  Out.Index = static_cast<uint64_t>(st.st_ino);
  Out.Size = static_cast<int64_t>(st.st_size);
  Out.Modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  Out.Changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

TLocalTime LocalTimeNow() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t now = tv.tv_sec;
  tzset();
  struct tm lt;
  localtime_r(&now, &lt);
  TLocalTime r{};
  r.Year = lt.tm_year + 1900;
  r.Month = lt.tm_mon + 1;
  r.Day = lt.tm_mday;
  r.Hour = lt.tm_hour;
  r.Minute = lt.tm_min;
  r.Second = lt.tm_sec;
  r.Millisecond = static_cast<int>(tv.tv_usec / 1000);
  r.OffsetMinutes = static_cast<int>(lt.tm_gmtoff / 60);
  return r;
}

std::string WideToAnsi(std::u16string_view Text) {
  return Cp1252FromWide(Text);
}
std::u16string AnsiToWide(std::string_view Bytes) {
  return Cp1252ToWide(Bytes);
}

bool ComInitialize() {
  return false;
}
void ComUninitialize() {}

void* AllocateBlock(size_t Bytes) {
  return std::calloc(Bytes ? Bytes : 1, 1);
}
void FreeBlock(void* Block) {
  std::free(Block);
}

void* AllocateRecordArena(size_t Bytes, size_t& Reserved) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kLargePage = size_t(2) << 20;
  if (Bytes == 0 || Bytes > SIZE_MAX / 2) return nullptr;
  const size_t size = (Bytes + kLargePage - 1) / kLargePage * kLargePage;
  // Mapped with a large page's worth of slack, then trimmed to an aligned start.
  void* raw = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kLargePage - 1) & ~(uintptr_t(kLargePage) - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = aligned + size;
  if (start + size + kLargePage > end) munmap(reinterpret_cast<void*>(end), start + size + kLargePage - end);
  void* arena = reinterpret_cast<void*>(aligned);
  // Large pages only where the records fill them: a last one partly used
  // would count in full against the process.
  if (const size_t whole = Bytes / kLargePage * kLargePage) madvise(arena, whole, MADV_HUGEPAGE);
  Reserved = size;
  return arena;
#else
  (void)Bytes;
  Reserved = 0;
  return nullptr;
#endif
}

void FreeRecordArena(void* Arena, size_t Reserved) {
  if (Arena) munmap(Arena, Reserved);
}

}  // namespace pagelore::platform
