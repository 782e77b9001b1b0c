#include "filters/flate.h"

#include <zlib.h>

#include <algorithm>

namespace pagelore {

std::string Inflate(std::string_view Bytes) {
  std::string out;
  if (Bytes.empty()) return out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  size_t step = std::max<size_t>(8192, (Bytes.size() + 255) / 256 * 256);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data()));
  size_t remaining = Bytes.size();
  size_t produced = 0;
  for (;;) {
    if (z.avail_in == 0 && remaining > 0) {
      uInt chunk = static_cast<uInt>(std::min<size_t>(remaining, 1u << 30));
      z.avail_in = chunk;
      remaining -= chunk;
    }
    if (produced == out.size()) {
      if (out.size() >= kMaxDecodedStreamSize) break;
      out.resize(std::min(out.size() + step, kMaxDecodedStreamSize));
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - produced, 1u << 30));
    uInt before = z.avail_out;
    int rc = inflate(&z, Z_NO_FLUSH);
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
