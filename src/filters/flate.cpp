#include "filters/flate.h"

#include <zlib.h>

#include <algorithm>

namespace pagelore {

namespace {

// zlib counts in 32-bit units; larger buffers are fed in slices.
constexpr size_t kMaxZlibSlice = size_t(1) << 30;

}  // namespace

std::string Inflate(std::string_view Bytes, size_t MaxSize) {
  std::string out;
  if (Bytes.empty() || MaxSize == 0) return out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
#if ZLIB_VERNUM >= 0x1290
  // The checksum is only verified after the last byte is out, so skipping it
  // changes no result; it saves a pass over the output.
  inflateValidate(&z, 0);
#endif
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data()));
  size_t remaining = Bytes.size();
  size_t produced = 0;
  // Content streams typically inflate to a few times their size: start there
  // and double, so a stream is decoded in one or a few inflate calls.
  size_t capacity = std::min(MaxSize, std::max<size_t>(8192, Bytes.size() <= MaxSize / 4 ? Bytes.size() * 4 : MaxSize));
  out.resize(capacity);
  for (;;) {
    if (z.avail_in == 0 && remaining > 0) {
      uInt chunk = static_cast<uInt>(std::min(remaining, kMaxZlibSlice));
      z.avail_in = chunk;
      remaining -= chunk;
    }
    if (produced == out.size()) {
      if (out.size() >= MaxSize) break;
      out.resize(out.size() <= MaxSize / 2 ? out.size() * 2 : MaxSize);
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = static_cast<uInt>(std::min(out.size() - produced, kMaxZlibSlice));
    uInt before = z.avail_out;
    // Z_FINISH lets zlib skip its sliding window when the stream ends within
    // this call; an unfinished call simply continues as with Z_NO_FLUSH.
    int rc = inflate(&z, remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
    produced += before - z.avail_out;
    if (rc == Z_STREAM_END || rc == Z_DATA_ERROR) break;
    if (rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      produced = 0;
      break;
    }
    // All input consumed while zlib still had room: nothing more will come.
    if (z.avail_in == 0 && remaining == 0 && z.avail_out > 0) break;
  }
  inflateEnd(&z);
  out.resize(produced);
  // A result that lives on (font programs, object streams) should not keep
  // a much larger buffer than it needs.
  if (out.capacity() - produced > produced / 2 + 65536) out.shrink_to_fit();
  return out;
}

std::string Deflate(std::string_view Bytes) {
  uLongf bound = compressBound(static_cast<uLong>(Bytes.size()));
  std::string out(bound, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(Bytes.data()),
                static_cast<uLong>(Bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  out.resize(bound);
  return out;
}

}  // namespace pagelore
