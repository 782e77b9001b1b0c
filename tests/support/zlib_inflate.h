// The reference for the Flate decoder: what zlib yields for a stream, taken
// as the library took it before it had a decoder of its own.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace pagelore::test {

struct TZlibResult {
  std::string Out;
  int Code = Z_OK;  // zlib's last answer: Z_STREAM_END, Z_DATA_ERROR, Z_NEED_DICT, ...
};

// Everything decoded before the end, damage or the end of the input, at most
// MaxSize bytes; nothing when the stream cannot start or needs a dictionary.
// zlib is given Chunk bytes of room per call.
inline TZlibResult ZlibInflate(std::string_view In, size_t MaxSize, size_t Chunk = 65536) {
  TZlibResult r;
  if (In.empty() || MaxSize == 0) return r;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return r;
#if ZLIB_VERNUM >= 0x1290
  inflateValidate(&z, 0);
#endif
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
  z.avail_in = static_cast<uInt>(In.size());
  std::string buf(Chunk, '\0');
  for (;;) {
    const size_t want = std::min(Chunk, MaxSize - r.Out.size());
    z.next_out = reinterpret_cast<Bytef*>(buf.data());
    z.avail_out = static_cast<uInt>(want);
    r.Code = inflate(&z, Z_FINISH);
    r.Out.append(buf.data(), want - z.avail_out);
    if (r.Code == Z_NEED_DICT || r.Code == Z_STREAM_ERROR) r.Out.clear();
    if (r.Code != Z_OK && r.Code != Z_BUF_ERROR) break;
    if (r.Out.size() == MaxSize) break;
    if (z.avail_in == 0 && z.avail_out > 0) break;
  }
  inflateEnd(&z);
  return r;
}

}  // namespace pagelore::test
