// A stream's filter chain applied to its stored bytes.
#pragma once

#include <string>

namespace pagelore {

class TPDFStream;

std::string DecodeStream(const TPDFStream* Stream);

}  // namespace pagelore
