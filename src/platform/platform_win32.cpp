// The Windows half of the platform layer.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <objbase.h>
#include <windows.h>

// windows.h maps CreateFile to CreateFileW; ours is the platform layer's own.
#undef CreateFile

#include <climits>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace pagelore::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

namespace {

// The NUL-terminated wide name the file APIs take. A name with a NUL inside
// would silently open a shorter name, so it names no file at all.
bool NativeName(std::u16string_view Name, std::wstring& Out) {
  if (Name.empty() || Name.find(u'\0') != std::u16string_view::npos) return false;
  Out.assign(Name.begin(), Name.end());
  return true;
}

HANDLE NativeHandle(TFileHandle File) {
  return reinterpret_cast<HANDLE>(File.Handle);
}

TFileHandle FromNative(HANDLE Handle) {
  if (Handle == INVALID_HANDLE_VALUE || Handle == nullptr) return {};
  return {reinterpret_cast<intptr_t>(Handle)};
}

// ReadFile and WriteFile move at most a DWORD at a time; keep well below it.
constexpr int64_t kMaxChunk = 1 << 30;

}  // namespace

bool FileExists(std::u16string_view Name) {
  std::wstring name;
  if (!NativeName(Name, name)) return false;
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

TFileHandle OpenFile(std::u16string_view Name, TFileAccess Access, TFileShare Share) {
  std::wstring name;
  if (!NativeName(Name, name)) return {};
  DWORD access = Access == TFileAccess::Read    ? GENERIC_READ
                 : Access == TFileAccess::Write ? GENERIC_WRITE
                                                : GENERIC_READ | GENERIC_WRITE;
  DWORD share = Share == TFileShare::Read        ? FILE_SHARE_READ
                : Share == TFileShare::Write     ? FILE_SHARE_WRITE
                : Share == TFileShare::ReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE
                                                 : 0;
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  return FromNative(::CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TFileHandle CreateFile(std::u16string_view Name) {
  std::wstring name;
  if (!NativeName(Name, name)) return {};
  return FromNative(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

int64_t ReadFile(TFileHandle File, void* Buffer, int64_t Count) {
  if (!File.Valid() || Count <= 0) return 0;
  int64_t total = 0;
  char* p = static_cast<char*>(Buffer);
  while (total < Count) {
    DWORD want = static_cast<DWORD>(Count - total < kMaxChunk ? Count - total : kMaxChunk);
    DWORD got = 0;
    if (!::ReadFile(NativeHandle(File), p + total, want, &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

int64_t WriteFile(TFileHandle File, const void* Buffer, int64_t Count) {
  if (!File.Valid() || Count <= 0) return 0;
  int64_t total = 0;
  const char* p = static_cast<const char*>(Buffer);
  while (total < Count) {
    DWORD want = static_cast<DWORD>(Count - total < kMaxChunk ? Count - total : kMaxChunk);
    DWORD put = 0;
    if (!::WriteFile(NativeHandle(File), p + total, want, &put, nullptr) || put == 0) break;
    total += put;
  }
  return total;
}

int64_t SeekFile(TFileHandle File, int64_t Offset, int Origin) {
  if (!File.Valid()) return -1;
  DWORD method = Origin == 0 ? FILE_BEGIN : Origin == 1 ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance;
  distance.QuadPart = Offset;
  LARGE_INTEGER position;
  if (!::SetFilePointerEx(NativeHandle(File), distance, &position, method)) return -1;
  return position.QuadPart;
}

bool SetFileSize(TFileHandle File, int64_t Size) {
  if (!File.Valid() || Size < 0) return false;
  // SetEndOfFile cuts at the file pointer; the position is kept, as ftruncate keeps it.
  int64_t here = SeekFile(File, 0, 1);
  if (here < 0 || SeekFile(File, Size, 0) < 0) return false;
  bool ok = ::SetEndOfFile(NativeHandle(File)) != 0;
  SeekFile(File, here, 0);
  return ok;
}

void CloseFile(TFileHandle File) {
  if (File.Valid()) ::CloseHandle(NativeHandle(File));
}

int64_t ReadFileAt(TFileHandle File, int64_t Offset, void* Buffer, int64_t Count) {
  if (!File.Valid() || Count <= 0 || Offset < 0) return 0;
  int64_t total = 0;
  char* p = static_cast<char*>(Buffer);
  while (total < Count) {
    DWORD want = static_cast<DWORD>(Count - total < kMaxChunk ? Count - total : kMaxChunk);
    OVERLAPPED at{};
    const uint64_t where = static_cast<uint64_t>(Offset + total);
    at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD got = 0;
    if (!::ReadFile(NativeHandle(File), p + total, want, &got, &at) || got == 0) break;
    total += got;
  }
  return total;
}

TFileHandle DuplicateFile(TFileHandle File) {
  if (!File.Valid()) return {};
  HANDLE copy = nullptr;
  // The copy keeps the sharing of the open: while it lives, nobody may write,
  // cut or delete the file.
  if (!::DuplicateHandle(::GetCurrentProcess(), NativeHandle(File), ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    return {};
  return FromNative(copy);
}

bool FileIdentityOf(TFileHandle File, TFileIdentity& Out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!File.Valid() || !::GetFileInformationByHandle(NativeHandle(File), &info)) return false;
  Out.Device = info.dwVolumeSerialNumber;
  Out.Index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  Out.Size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  Out.Modified = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                      info.ftLastWriteTime.dwLowDateTime);
  Out.Changed = Out.Modified;
  return true;
}

TLocalTime LocalTimeNow() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  TIME_ZONE_INFORMATION tz;
  DWORD zone = ::GetTimeZoneInformation(&tz);
  TLocalTime r{};
  r.Year = st.wYear;
  r.Month = st.wMonth;
  r.Day = st.wDay;
  r.Hour = st.wHour;
  r.Minute = st.wMinute;
  r.Second = st.wSecond;
  r.Millisecond = st.wMilliseconds;
  // The bias is UTC minus local time; the offset east of UTC is its negation.
  switch (zone) {
    case TIME_ZONE_ID_STANDARD: r.OffsetMinutes = -static_cast<int>(tz.Bias + tz.StandardBias); break;
    case TIME_ZONE_ID_DAYLIGHT: r.OffsetMinutes = -static_cast<int>(tz.Bias + tz.DaylightBias); break;
    case TIME_ZONE_ID_UNKNOWN: r.OffsetMinutes = -static_cast<int>(tz.Bias); break;
    default: r.OffsetMinutes = 0; break;
  }
  return r;
}

std::string WideToAnsi(std::u16string_view Text) {
  if (Text.empty() || Text.size() > static_cast<size_t>(INT_MAX / 4)) return {};
  const auto* in = reinterpret_cast<const wchar_t*>(Text.data());
  int length = static_cast<int>(Text.size());
  int bytes = ::WideCharToMultiByte(CP_ACP, 0, in, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  bytes = ::WideCharToMultiByte(CP_ACP, 0, in, length, out.data(), bytes, nullptr, nullptr);
  out.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
  return out;
}

std::u16string AnsiToWide(std::string_view Bytes) {
  if (Bytes.empty() || Bytes.size() > static_cast<size_t>(INT_MAX)) return {};
  int length = static_cast<int>(Bytes.size());
  int units = ::MultiByteToWideChar(CP_ACP, 0, Bytes.data(), length, nullptr, 0);
  if (units <= 0) return {};
  std::u16string out(static_cast<size_t>(units), u'\0');
  units = ::MultiByteToWideChar(CP_ACP, 0, Bytes.data(), length, reinterpret_cast<wchar_t*>(out.data()), units);
  out.resize(units > 0 ? static_cast<size_t>(units) : 0);
  return out;
}

bool ComInitialize() {
  HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return hr == S_OK || hr == S_FALSE;
}

void ComUninitialize() {
  ::CoUninitialize();
}

// The process heap: the host never sees the allocator, it hands blocks back to FreePWideChar.
void* AllocateBlock(size_t Bytes) {
  return ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, Bytes ? Bytes : 1);
}

void FreeBlock(void* Block) {
  if (Block) ::HeapFree(::GetProcessHeap(), 0, Block);
}

void* AllocateRecordArena(size_t Bytes, size_t& Reserved) {
  // Large pages need a privilege that hosts seldom grant: the usual blocks.
  (void)Bytes;
  Reserved = 0;
  return nullptr;
}

void FreeRecordArena(void* Arena, size_t Reserved) {
  (void)Arena;
  (void)Reserved;
}

}  // namespace pagelore::platform
