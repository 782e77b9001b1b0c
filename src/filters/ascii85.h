// The ASCII85 filter: base-85 groups of five characters, ending with "~>".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "filters/flate.h"

namespace pagelore {

// Empty when the kept characters do not end with "~>"; at most MaxSize bytes.
std::string DecodeASCII85(std::string_view Bytes, size_t MaxSize = kMaxDecodedStreamSize);

}  // namespace pagelore
