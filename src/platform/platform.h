// The small operating-system layer: files by UTF-16 name and positioned
// reads of them, local time with its offset from UTC, the ANSI code page, COM initialisation and the allocator
// behind returned string blocks. The POSIX half stands in for the Windows one
// with the same observable behaviour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore::platform {

// True when Name names an existing file; a directory does not count.
bool FileExists(std::u16string_view Name);

// An open operating-system file. Invalid when Handle is -1.
struct TFileHandle {
  intptr_t Handle = -1;
  bool Valid() const { return Handle != -1; }
};

enum class TFileAccess { Read = 0, Write = 1, ReadWrite = 2 };
enum class TFileShare { Exclusive = 0, Read = 2, Write = 3, ReadWrite = 4 };

TFileHandle OpenFile(std::u16string_view Name, TFileAccess Access, TFileShare Share);
// Creates or truncates Name for reading and writing, with no sharing.
TFileHandle CreateFile(std::u16string_view Name);
// Bytes read or written; 0 on failure.
int64_t ReadFile(TFileHandle File, void* Buffer, int64_t Count);
int64_t WriteFile(TFileHandle File, const void* Buffer, int64_t Count);
// Origin 0 start, 1 current, 2 end; the new position or -1.
int64_t SeekFile(TFileHandle File, int64_t Offset, int Origin);
bool SetFileSize(TFileHandle File, int64_t Size);
void CloseFile(TFileHandle File);

// Up to Count bytes at Offset of an open file, wherever its position stands
// (which callers must not rely on afterwards); fewer at its end or on a
// failure. Another program that cuts the file short only shortens the read.
int64_t ReadFileAt(TFileHandle File, int64_t Offset, void* Buffer, int64_t Count);

// A second handle to the same open file, with its own lifetime.
TFileHandle DuplicateFile(TFileHandle File);
// What tells one state of a file from another: its identity, size and the
// times of its last change. Equal identities: the file was not touched.
struct TFileIdentity {
  uint64_t Device = 0, Index = 0;
  int64_t Size = -1;
  int64_t Modified = 0, Changed = 0;
  bool operator==(const TFileIdentity&) const = default;
};
bool FileIdentityOf(TFileHandle File, TFileIdentity& Out);

// Local date and time and the offset from UTC in minutes (east positive).
struct TLocalTime {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
  int OffsetMinutes;
};
TLocalTime LocalTimeNow();

// Text through the system's ANSI code page (Windows-1252 off Windows).
std::string WideToAnsi(std::u16string_view Text);
std::u16string AnsiToWide(std::string_view Bytes);

// COM for the calling thread; true when it reports success or that the
// thread was initialised already. Off Windows there is no COM: false.
bool ComInitialize();
void ComUninitialize();

// Zero-filled memory for many records made at once, where the system can back
// it with large pages: one fault for what would be hundreds of small ones.
// Null where it cannot (the caller allocates as usual); otherwise Reserved
// holds what FreeRecordArena must be given back.
void* AllocateRecordArena(size_t Bytes, size_t& Reserved);
void FreeRecordArena(void* Arena, size_t Reserved);

// Zero-filled blocks handed to the host; released only by FreeBlock.
void* AllocateBlock(size_t Bytes);
void FreeBlock(void* Block);

}  // namespace pagelore::platform
