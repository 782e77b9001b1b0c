// The PDF file of the command line when the library cannot open it by a
// UTF-16 name: standard input ("-"), and on POSIX systems a name whose
// bytes are not UTF-8 (a Latin-1 name from an old archive, say).
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_bytes.h"

namespace pagelore::cli {

// Whether File must be read by ReadInputFile rather than opened by its name.
bool NeedsInputRead(const std::string& File);

// The whole of File (standard input for "-"), opened by its own bytes. False,
// with Reason, when it cannot be opened or read, or holds more than MaxBytes.
bool ReadInputFile(const std::string& File, int64_t MaxBytes, TFileBytes& Out, std::string& Reason);

}  // namespace pagelore::cli
