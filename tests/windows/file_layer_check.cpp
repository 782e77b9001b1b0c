// The file layer on Windows itself, under Wine in CI: a large file is read in
// pieces through a handle of its own, which outlives the caller's and keeps
// the file open against writers until it is released; a pipe is read whole;
// a file that holds more than the engine may hold is refused with 401 and a
// reason, never read.
//
//   pagelore_windows_file_layer_check WORKDIR PDF
//
// Prints one line per failure and "N passed, N failed"; exits 1 on any failure.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "platform/file_bytes.h"
#include "platform/platform.h"

namespace {

using namespace pagelore;

int Passed = 0;
int Failed = 0;

void Check(bool Ok, const std::string& What, const std::string& Detail = {}) {
  if (Ok) {
    ++Passed;
    return;
  }
  ++Failed;
  std::printf("FAIL: %s%s%s\n", What.c_str(), Detail.empty() ? "" : ": ", Detail.c_str());
  std::fflush(stdout);
}

std::string Pattern(size_t Size) {
  std::string s(Size, '\0');
  for (size_t i = 0; i < Size; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}

bool WriteWholeFile(const std::wstring& Path, const std::string& Bytes) {
  HANDLE h = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, Bytes.data(), static_cast<DWORD>(Bytes.size()), &put, nullptr) && put == Bytes.size();
  CloseHandle(h);
  return ok;
}

std::wstring FullPath(const std::wstring& Path) {
  DWORD n = GetFullPathNameW(Path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return Path;
  std::wstring out(n, L'\0');
  n = GetFullPathNameW(Path.c_str(), n, out.data(), nullptr);
  out.resize(n);
  return out;
}

std::u16string Utf16(const std::wstring& Text) {
  return std::u16string(Text.begin(), Text.end());
}

void CheckLargeFile(const std::wstring& Work) {
  const std::wstring path = Work + L"\\large.bin";
  const std::string bytes = Pattern(300000);
  if (!WriteWholeFile(path, bytes)) return Check(false, "write the large file");
  platform::TFileHandle h = platform::OpenFile(Utf16(path), platform::TFileAccess::Read, platform::TFileShare::Read);
  Check(h.Valid(), "open for reading, others may read");
  TFileBytes view;
  std::string reason;
  Check(TFileBytes::Read(h, INT64_MAX, view, reason, /*CopyBelow=*/1000), "open a file to be read in pieces", reason);
  platform::CloseFile(h);
  Check(!view.Held(), "a large file is read in pieces, not whole");
  std::string read(bytes.size(), '\0');
  view.ReadAt(0, bytes.size(), read.data());
  Check(read == bytes, "the pieces hold the file's bytes after the caller's handle is closed");
  // The bytes' handle keeps the file open with read sharing: no other program
  // may write it, cut it short or delete it while they live.
  HANDLE other = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  Check(other == INVALID_HANDLE_VALUE, "no writer may open the file while its view lives");
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  Check(!view.Changed(), "the file held open is unchanged");
  {
    TFileBytes held;
    h = platform::OpenFile(Utf16(path), platform::TFileAccess::Read, platform::TFileShare::Read);
    Check(TFileBytes::Read(h, INT64_MAX, held, reason) && held.Held() && held.View() == bytes,
          "a small file is read whole", reason);
    platform::CloseFile(h);
    view = TFileBytes();
    // Bytes held whole keep the file open too, for its sharing alone.
    other = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    Check(other == INVALID_HANDLE_VALUE, "no writer may open a file read whole while its bytes live");
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
  other = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  Check(other != INVALID_HANDLE_VALUE, "the file is free again once its bytes are released");
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  Check(DeleteFileW(path.c_str()) != 0, "the file goes once its bytes are released");
}

void CheckPipe() {
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 65536)) return Check(false, "create a pipe");
  // A pipe is read once its first kilobyte shows a PDF header.
  const std::string bytes = "%PDF-1.4\n" + Pattern(4000);
  DWORD put = 0;
  Check(WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size(),
        "write into the pipe");
  CloseHandle(write);
  TFileBytes view;
  std::string reason;
  platform::TFileHandle h{reinterpret_cast<intptr_t>(read)};
  Check(TFileBytes::Read(h, INT64_MAX, view, reason), "read a pipe whole", reason);
  Check(view.Held() && view.View() == bytes, "a pipe is read to its end");
  CloseHandle(read);
}

void CheckTooLarge(const std::wstring& Pdf) {
  HANDLE h = CreateFileW(Pdf.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER size{};
  bool sized = h != INVALID_HANDLE_VALUE && GetFileSizeEx(h, &size);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!sized) return Check(false, "the size of the sample");
  TEngine engine;
  engine.MaxFileBytes = size.QuadPart - 1;
  Check(engine.LoadFromFile(Utf16(Pdf), u"") == 0 && engine.LastErrorCode == kErrorNotLoadable,
        "a file above the limit is refused with 401");
  Check(engine.LoadFailureReason.find(std::to_string(size.QuadPart) + " bytes") != std::string::npos,
        "the refusal says why", engine.LoadFailureReason);
  engine.MaxFileBytes = kMaxFileBytes;
  Check(engine.LoadFromFile(Utf16(Pdf), u"") == 1, "the same file loads within the limit");
  Check(static_cast<uint64_t>(kMaxFileBytes) == static_cast<uint64_t>(PTRDIFF_MAX),
        "the limit is what the address space can span");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::printf("usage: pagelore_windows_file_layer_check WORKDIR PDF\n");
    return 2;
  }
  std::wstring work = FullPath(argv[1]);
  CreateDirectoryW(work.c_str(), nullptr);
  CheckLargeFile(work);
  CheckPipe();
  CheckTooLarge(FullPath(argv[2]));
  std::printf("%d passed, %d failed\n", Passed, Failed);
  return Failed ? 1 : 0;
}
