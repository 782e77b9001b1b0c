/*
 * Puts a named output in place through a temporary file beside it, detects an output that is the
 * input, and blanks the password in the program's arguments. Open chooses between a temporary file
 * and the target itself; an empty Temporary_ marks the second case, and Commit and Abandon go by
 * it. The POSIX signal handler finds the temporary file through one process-wide buffer, which
 * holds a single path at a time. Commit must get the file Open returned; without a successful
 * Commit, Abandon removes the temporary file, at the latest from the destructor.
 */
#include "safe_output.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/unicode.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pagelore::cli {

namespace {

bool IsPasswordOption(std::string_view Arg) {
  return Arg == "--password" || Arg == "-password";
}

// The temporary file of the run, for the signal handler: a run stopped by
// Ctrl-C or a kill leaves no half-written file behind.
char PendingTemporary[4096];

#ifndef _WIN32
// Uses only a plain char array and unlink, since a signal may arrive in the middle of an
// allocation. The default action is restored before the signal is raised again, so the process
// still ends by that signal and its parent sees so.
extern "C" void RemovePendingAndStop(int Signal) {
  if (PendingTemporary[0]) unlink(PendingTemporary);
  std::signal(Signal, SIG_DFL);
  std::raise(Signal);
}
#endif

void SetPending(const std::string& Path) {
  // A path that does not fit with its final zero is not registered; Commit and Abandon work from
  // Temporary_ and still handle it.
  if (Path.size() >= sizeof PendingTemporary) return;
  std::memcpy(PendingTemporary, Path.c_str(), Path.size() + 1);
#ifndef _WIN32
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, RemovePendingAndStop);
#endif
}

void ClearPending() {
  PendingTemporary[0] = 0;
}

#ifdef _WIN32
std::wstring Wide(const std::string& Utf8) {
  std::u16string w = Utf8ToUtf16(Utf8);
  return std::wstring(w.begin(), w.end());
}

// Volume and file index: the identity of a file whatever name reaches it.
bool FileIdentity(const std::string& Name, BY_HANDLE_FILE_INFORMATION& Info) {
  // Access 0 asks for no right to read the data, and the backup flag lets a directory be opened
  // too.
  HANDLE h = ::CreateFileW(Wide(Name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = ::GetFileInformationByHandle(h, &Info) != 0;
  ::CloseHandle(h);
  return ok;
}

bool SameFile(const std::string& A, const std::string& B) {
  BY_HANDLE_FILE_INFORMATION a, b;
  return FileIdentity(A, a) && FileIdentity(B, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}
#else
// Device and inode together identify a file, through links as well. An output that does not exist
// yet fails stat and so counts as different.
bool SameFile(const std::string& A, const std::string& B) {
  struct stat a, b;
  return stat(A.c_str(), &a) == 0 && stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

}  // namespace

int RefuseOutputOverInput(const TOptions& o) {
  if (o.Command != "text" || o.Out.empty() || o.Out == "-" || !SameFile(o.File, o.Out)) return kExitOk;
  return UsageError("the output " + o.Out + " is the input file; give another name");
}

TReplacingFile::~TReplacingFile() {
  Abandon(nullptr);
}

FILE* TReplacingFile::Open(const std::string& Name) {
  Name_ = Name;
  Temporary_.clear();
#ifdef _WIN32
  DWORD attributes = ::GetFileAttributesW(Wide(Name).c_str());
  const bool regular = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // Devices (NUL, CON) and pipes are written as they are.
  HANDLE probe =
      ::CreateFileW(Wide(Name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // Stays true when the probe fails, so a name that does not exist yet takes the temporary file
  // path.
  bool disk = true;
  if (probe != INVALID_HANDLE_VALUE) {
    disk = ::GetFileType(probe) == FILE_TYPE_DISK;
    ::CloseHandle(probe);
  }
  if (!regular || !disk) return _wfopen(Wide(Name).c_str(), L"wb");
  Temporary_ = Name + ".pagelore-" + std::to_string(::GetCurrentProcessId()) + ".tmp";
  FILE* f = _wfopen(Wide(Temporary_).c_str(), L"wb");
  if (!f) {
    Temporary_.clear();
    return nullptr;
  }
  SetPending(Temporary_);
  return f;
#else
  struct stat st;
  const bool exists = stat(Name.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return std::fopen(Name.c_str(), "wb");
  // Being in the target's directory keeps the temporary file on the same file system, which rename
  // needs.
  std::string pattern = Name + ".pagelore-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  // The new file gets the old one's permissions, or those a new file would get.
  mode_t mode = 0;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is put back at once. With a mask of 022 a new
    // file gets 0666 & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  Temporary_ = pattern;
  SetPending(Temporary_);
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    // close and unlink may change errno, and the caller is to see the reason fdopen failed.
    int e = errno;
    close(fd);
    Abandon(nullptr);
    errno = e;
  }
  return f;
#endif
}

bool TReplacingFile::Commit(FILE* File) {
  // Closing writes out what is still buffered, so a full disk may show only here; the rename is
  // then skipped and the old file stays.
  bool ok = std::fclose(File) == 0;
  if (Temporary_.empty()) return ok;
  if (ok) {
#ifdef _WIN32
    ok = ::MoveFileExW(Wide(Temporary_).c_str(), Wide(Name_).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    ok = std::rename(Temporary_.c_str(), Name_.c_str()) == 0;
#endif
  }
  if (ok) {
    // Cleared only after the rename: a signal before it still removes the temporary file, and one
    // just after it finds that name gone.
    ClearPending();
    Temporary_.clear();
  } else {
    Abandon(nullptr);
  }
  return ok;
}

void TReplacingFile::Abandon(FILE* File) {
  if (File) std::fclose(File);
  if (Temporary_.empty()) return;
#ifdef _WIN32
  ::DeleteFileW(Wide(Temporary_).c_str());
#else
  unlink(Temporary_.c_str());
#endif
  ClearPending();
  Temporary_.clear();
}

void HidePasswordArguments(int Argc, char** Argv) {
  for (int i = 1; i < Argc; ++i) {
    char* a = Argv[i];
    char* value = nullptr;
    if (IsPasswordOption(a)) {
      // Stepping i past the value keeps a value that looks like an option from being read as one.
      value = i + 1 < Argc ? Argv[++i] : nullptr;
    } else if (const char* eq = std::strchr(a, '=');
               eq && IsPasswordOption(std::string_view(a, static_cast<size_t>(eq - a)))) {
      value = a + (eq - a) + 1;
    }
    if (value)
      for (; *value; ++value) *value = 'x';
  }
}

#ifdef _WIN32
void HidePasswordArguments(int Argc, wchar_t** Argv) {
  // Other programs read the command line Windows keeps for the process, not
  // these copies: the password is overwritten there too.
  wchar_t* line = ::GetCommandLineW();
  for (int i = 1; i < Argc; ++i) {
    wchar_t* a = Argv[i];
    wchar_t* value = nullptr;
    std::string arg = Utf16ToUtf8(std::u16string(a, a + wcslen(a)));
    size_t eq = arg.find('=');
    if (IsPasswordOption(arg)) {
      value = i + 1 < Argc ? Argv[++i] : nullptr;
    } else if (eq != std::string::npos && IsPasswordOption(std::string_view(arg).substr(0, eq))) {
      value = wcschr(a, L'=') + 1;
    }
    if (!value || !*value) continue;
    // The value is searched for from the first "password" on, so the same text earlier in the
    // line, as in the program's path, is left alone.
    wchar_t* option = line ? wcsstr(line, L"password") : nullptr;
    if (option)
      if (wchar_t* at = wcsstr(option, value))
        for (size_t k = 0, n = wcslen(value); k < n; ++k) at[k] = L'x';
    // Comes last because the search above needs the value still readable.
    for (; *value; ++value) *value = L'x';
  }
}
#endif

}  // namespace pagelore::cli
