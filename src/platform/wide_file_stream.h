// TWideFileStream: a byte stream over an operating-system file opened
// by a UTF-16 name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_bytes.h"
#include "platform/platform.h"

namespace pagelore {

class TWideFileStream {
 public:
  // Mode 0xFFFF creates (or truncates) the file for reading and writing with no
  // sharing; otherwise the low two bits give the access (0 read, 1 write, 2 both)
  // and bits 4 to 7 the sharing (0 and 1 exclusive, 2 read, 3 write, 4 both).
  // An invalid mode or a failed open throws std::runtime_error("Error").
  TWideFileStream(std::u16string_view FileName, uint32_t Mode);
  ~TWideFileStream();
  TWideFileStream(const TWideFileStream&) = delete;
  TWideFileStream& operator=(const TWideFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count);
  int64_t Write(const void* Buffer, int64_t Count);
  int64_t Seek(int64_t Offset, int Origin);
  bool SetSize(int64_t Size);
  int64_t Size();
  // The whole file from its start: read now, or kept open to be read as needed (see TFileBytes).
  bool ReadWhole(int64_t MaxBytes, TFileBytes& Out, std::string& Reason, int64_t CopyBelow = kCopyFilesBelow);

 private:
  platform::TFileHandle File_;
};

}  // namespace pagelore
