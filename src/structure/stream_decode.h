// A stream's filter chain applied to its stored bytes.
#pragma once

#include <cstddef>
#include <string>

namespace pagelore {

class TPDFStream;

std::string DecodeStream(const TPDFStream* Stream);
// The same, stopping once MaxSize bytes are out (at most that many are returned).
std::string DecodeStream(const TPDFStream* Stream, size_t MaxSize);

}  // namespace pagelore
