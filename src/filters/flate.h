// zlib-format inflate and deflate.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pagelore {

// No single decoded stream may grow past this; a decoder stops there and keeps
// what it produced, as it does with damaged data.
constexpr size_t kMaxDecodedStreamSize = size_t(256) << 20;

// The bytes decoded before any damage (at most MaxSize of them); empty when
// zlib cannot start.
std::string Inflate(std::string_view Bytes, size_t MaxSize = kMaxDecodedStreamSize);

std::string Deflate(std::string_view Bytes);

}  // namespace pagelore
