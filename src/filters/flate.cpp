#include "filters/flate.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

namespace pagelore {

namespace {

// zlib counts in 32-bit units; larger buffers are fed in slices.
constexpr size_t kMaxZlibSlice = size_t(1) << 30;
// Output past this size takes the room for the rest in one step.
constexpr size_t kReserveFrom = size_t(8) << 20;
// A stream is inflated first into a buffer each thread keeps: it needs no
// zero-filling, and the caller's text then grows once, to the exact size.
// Output past it continues in the caller's text.
constexpr size_t kMinScratch = size_t(64) << 10;
constexpr size_t kMaxScratch = size_t(1) << 20;

struct TScratch {
  std::unique_ptr<char[]> Data;
  size_t Size = 0;
};

thread_local TScratch tScratch;

// At least Want bytes of kept room (within the bounds above).
char* ScratchFor(size_t Want, size_t& Room) {
  Want = std::clamp(Want, kMinScratch, kMaxScratch);
  if (tScratch.Size < Want) {
    tScratch.Data.reset();
    tScratch.Size = 0;
    // Uninitialised on purpose: every byte read back was written by zlib.
    tScratch.Data.reset(new char[Want]);
    tScratch.Size = Want;
  }
  Room = tScratch.Size;
  return tScratch.Data.get();
}

}  // namespace

std::string Inflate(std::string_view Bytes, size_t MaxSize) {
  std::string out;
  InflateInto(Bytes, out, MaxSize);
  // A result that lives on (font programs, object streams) should not keep
  // a much larger buffer than it needs.
  if (out.capacity() - out.size() > out.size() / 2 + 65536) out.shrink_to_fit();
  return out;
}

void InflateInto(std::string_view Bytes, std::string& out, size_t MaxSize) {
  if (Bytes.empty() || MaxSize == 0) return;
  z_stream z{};
  const int init = inflateInit(&z);
  if (init == Z_MEM_ERROR) throw std::bad_alloc();
  if (init != Z_OK) return;
#if ZLIB_VERNUM >= 0x1290
  // The checksum is only verified after the last byte is out, so skipping it
  // changes no result; it saves a pass over the output.
  inflateValidate(&z, 0);
#endif
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data()));
  size_t remaining = Bytes.size();
  const size_t base = out.size();
  size_t produced = 0;
  // Content streams typically inflate to a few times their size.
  size_t room = 0;
  char* scratch = ScratchFor(Bytes.size() <= kMaxScratch / 8 ? Bytes.size() * 8 : kMaxScratch, room);
  room = std::min(room, MaxSize);
  bool inScratch = true;
  struct TGuard {
    z_stream& Z;
    std::string& Out;
    const size_t& Base;
    const size_t& Produced;
    const bool& InScratch;
    // Also when an allocation fails: the stream is ended and Out holds what
    // has reached it.
    ~TGuard() {
      inflateEnd(&Z);
      if (!InScratch) Out.resize(Base + Produced);
    }
  } guard{z, out, base, produced, inScratch};
  for (;;) {
    if (z.avail_in == 0 && remaining > 0) {
      uInt chunk = static_cast<uInt>(std::min(remaining, kMaxZlibSlice));
      z.avail_in = chunk;
      remaining -= chunk;
    }
    if (produced == room) {
      if (room >= MaxSize) break;
      const size_t next = room <= MaxSize / 2 ? room * 2 : MaxSize;
      if (next >= kReserveFrom && out.capacity() < base + MaxSize) {
        // Untouched room costs no memory; where it cannot be had at once
        // (a crowded 32-bit address space) the buffer goes on doubling.
        // A few bytes over, for the separator a caller appends after the stream.
        try {
          out.reserve(base + MaxSize + 64);
        } catch (const std::bad_alloc&) {
        }
      }
      if (inScratch) {
        out.reserve(base + next);
        out.append(scratch, produced);
        inScratch = false;
      }
      room = next;
      out.resize(base + room);
    }
    char* to = inScratch ? scratch : out.data() + base;
    z.next_out = reinterpret_cast<Bytef*>(to + produced);
    z.avail_out = static_cast<uInt>(std::min(room - produced, kMaxZlibSlice));
    uInt before = z.avail_out;
    // Z_FINISH lets zlib skip its sliding window when the stream ends within
    // this call; an unfinished call simply continues as with Z_NO_FLUSH.
    int rc = inflate(&z, remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
    produced += before - z.avail_out;
    if (rc == Z_STREAM_END || rc == Z_DATA_ERROR) break;
    if (rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) {
      produced = 0;
      break;
    }
    // zlib's own state could not be had: that is this process's memory running out.
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    // All input consumed while zlib still had room: nothing more will come.
    if (z.avail_in == 0 && remaining == 0 && z.avail_out > 0) break;
  }
  if (inScratch) {
    out.append(scratch, produced);
    inScratch = false;
  }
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
