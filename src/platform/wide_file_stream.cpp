#include "platform/wide_file_stream.h"

#include <stdexcept>

namespace pagelore {

TWideFileStream::TWideFileStream(std::u16string_view FileName, uint32_t Mode) {
  if (Mode == 0xFFFF) {
    File_ = platform::CreateFile(FileName);
  } else {
    uint32_t access = Mode & 3;
    uint32_t share = (Mode >> 4) & 0xF;
    if (access == 3 || share > 4) throw std::runtime_error("Error");
    platform::TFileShare s = share <= 1   ? platform::TFileShare::Exclusive
                             : share == 2 ? platform::TFileShare::Read
                             : share == 3 ? platform::TFileShare::Write
                                          : platform::TFileShare::ReadWrite;
    File_ = platform::OpenFile(FileName, static_cast<platform::TFileAccess>(access), s);
  }
  if (!File_.Valid()) throw std::runtime_error("Error");
}

TWideFileStream::~TWideFileStream() {
  platform::CloseFile(File_);
}

int64_t TWideFileStream::Read(void* Buffer, int64_t Count) {
  return platform::ReadFile(File_, Buffer, Count);
}
int64_t TWideFileStream::Write(const void* Buffer, int64_t Count) {
  return platform::WriteFile(File_, Buffer, Count);
}
int64_t TWideFileStream::Seek(int64_t Offset, int Origin) {
  return platform::SeekFile(File_, Offset, Origin);
}
bool TWideFileStream::SetSize(int64_t Size) {
  return platform::SetFileSize(File_, Size);
}

int64_t TWideFileStream::Size() {
  int64_t here = Seek(0, 1);
  int64_t end = Seek(0, 2);
  Seek(here < 0 ? 0 : here, 0);
  return end;
}

bool TWideFileStream::ReadWhole(int64_t MaxBytes, TFileBytes& Out, std::string& Reason, int64_t CopyBelow) {
  return TFileBytes::Read(File_, MaxBytes, Out, Reason, CopyBelow);
}

}  // namespace pagelore
