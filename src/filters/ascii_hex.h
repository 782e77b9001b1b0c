// Hexadecimal byte text: string tokens of content streams and the ASCIIHex filter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "filters/flate.h"

namespace pagelore {

// Token includes its angle brackets; empty unless it starts with '<' and ends
// with '>'. Only letters and digits count; an odd count gets a trailing 0; a
// pair with a letter beyond F gives the byte 0.
std::string DecodeHexString(std::string_view Token);
// The same into Out (its room serves string after string).
void DecodeHexStringInto(std::string_view Token, std::string& Out);

// The same decoding of bracket-less text, at most MaxSize bytes.
std::string DecodeASCIIHex(std::string_view Bytes, size_t MaxSize = kMaxDecodedStreamSize);

}  // namespace pagelore
