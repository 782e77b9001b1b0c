// A stream's filter chain applied to its stored bytes.
#pragma once

#include <cstddef>
#include <string>

namespace pagelore {

class TPDFStream;

std::string DecodeStream(const TPDFStream* Stream);
// The same, stopping once MaxSize bytes are out (at most that many are returned).
std::string DecodeStream(const TPDFStream* Stream, size_t MaxSize);
// The same, appended to Out: a content stream that is one Flate filter (the
// usual case, and the usual bomb) is decoded in place, with no copy.
void DecodeStreamInto(const TPDFStream* Stream, size_t MaxSize, std::string& Out);

}  // namespace pagelore
