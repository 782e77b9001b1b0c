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
// the stream cannot start (a bad header, or one that needs a preset dictionary).
std::string Inflate(std::string_view Bytes, size_t MaxSize = kMaxDecodedStreamSize);
// The same, appended to Out (at most MaxSize bytes added). Past a few MiB the
// room for the rest is taken at once: a bomb then costs what it decodes to,
// not that again for a copy while the buffer doubles.
void InflateInto(std::string_view Bytes, std::string& Out, size_t MaxSize = kMaxDecodedStreamSize);

std::string Deflate(std::string_view Bytes);

}  // namespace pagelore
