#include "filters/flate.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "filters/inflate.h"

namespace pagelore {

namespace {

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
    // Uninitialised on purpose: every byte read back was written by the decoder.
    tScratch.Data.reset(new char[Want]);
    tScratch.Size = Want;
  }
  Room = tScratch.Size;
  return tScratch.Data.get();
}

// The decoder's tables are large: each thread keeps one.
TInflater& ThreadInflater() {
  thread_local std::unique_ptr<TInflater> inflater;
  if (!inflater) inflater.reset(new TInflater);
  return *inflater;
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
  TInflater& inflater = ThreadInflater();
  inflater.Start(reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size());
  const size_t base = out.size();
  size_t produced = 0;
  // Content streams typically inflate to a few times their size.
  size_t room = 0;
  char* scratch = ScratchFor(Bytes.size() <= kMaxScratch / 8 ? Bytes.size() * 8 : kMaxScratch, room);
  room = std::min(room, MaxSize);
  bool inScratch = true;
  struct TGuard {
    std::string& Out;
    const size_t& Base;
    const size_t& Produced;
    const bool& InScratch;
    // Also when an allocation fails: Out holds what has reached it.
    ~TGuard() {
      if (!InScratch) Out.resize(Base + Produced);
    }
  } guard{out, base, produced, inScratch};
  for (;;) {
    char* to = inScratch ? scratch : out.data() + base;
    if (inflater.Run(reinterpret_cast<unsigned char*>(to), produced, room) == TInflater::EStep::Ended) break;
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
  if (inScratch) {
    // One byte over: a page's streams are joined with a separator, which
    // would otherwise copy the whole text again.
    out.reserve(base + produced + 1);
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
