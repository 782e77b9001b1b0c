#include "input_file.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "platform/unicode.h"

namespace pagelore::cli {

namespace {

platform::TFileHandle StandardInput() {
#ifdef _WIN32
  HANDLE h = ::GetStdHandle(STD_INPUT_HANDLE);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return {};
  return {reinterpret_cast<intptr_t>(h)};
#else
  return {0};
#endif
}

}  // namespace

bool NeedsInputRead(const std::string& File) {
  if (File == "-") return true;
#ifdef _WIN32
  // The arguments came as UTF-16 and were made UTF-8 here: always a name.
  return false;
#else
  // Bytes that are not UTF-8 would not survive the way through UTF-16.
  return Utf16ToUtf8(Utf8ToUtf16(File)) != File;
#endif
}

bool ReadInputFile(const std::string& File, int64_t MaxBytes, TFileBytes& Out, std::string& Reason) {
  if (File == "-") {
    platform::TFileHandle in = StandardInput();
    if (!in.Valid()) {
      Reason = "standard input is closed";
      return false;
    }
    // Left open: it is not ours to close.
    return TFileBytes::Read(in, MaxBytes, Out, Reason);
  }
#ifdef _WIN32
  Reason = "cannot be read";
  return false;
#else
  const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Reason = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  const bool ok = TFileBytes::Read({fd}, MaxBytes, Out, Reason);
  // A file read in pieces keeps a handle of its own.
  ::close(fd);
  return ok;
#endif
}

}  // namespace pagelore::cli
