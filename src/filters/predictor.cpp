#include "filters/predictor.h"

#include <algorithm>
#include <cstring>

namespace pagelore {

namespace {

// Products of parameters from the file saturate here instead of wrapping.
constexpr uint64_t kSaturated = uint64_t(1) << 62;

uint64_t SaturatingMul(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kSaturated / b ? kSaturated : a * b;
}

uint64_t NonNegative(int32_t v) {
  return v < 0 ? 0 : static_cast<uint64_t>(v);
}

int Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = p > a ? p - a : a - p;
  int pb = p > b ? p - b : b - p;
  int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// N bits (1 to 16) at bit offset Bit, most significant first; bytes at or
// beyond Count read as 0.
uint32_t ReadBits(const uint8_t* Buf, size_t Count, uint64_t Bit, int N) {
  size_t k = static_cast<size_t>(Bit / 8);
  int off = static_cast<int>(Bit % 8);
  uint32_t w = 0;
  for (int i = 0; i < 3; ++i) w = (w << 8) | (k + i < Count ? Buf[k + i] : 0u);
  return (w >> (24 - off - N)) & ((1u << N) - 1);
}

// ORs V into the N bits at Bit; bytes at or beyond Count are not written.
void OrBits(uint8_t* Buf, size_t Count, uint64_t Bit, int N, uint32_t V) {
  size_t k = static_cast<size_t>(Bit / 8);
  int off = static_cast<int>(Bit % 8);
  uint32_t w = V << (24 - off - N);
  for (int i = 0; i < 3; ++i)
    if (k + i < Count) Buf[k + i] |= static_cast<uint8_t>(w >> (16 - 8 * i));
}

}  // namespace

void DecodePNGRow(uint8_t Type, uint8_t* Row, const uint8_t* Prev, size_t Count, size_t BytesPerPixel) {
  const size_t b = std::min(BytesPerPixel, Count);
  switch (Type) {
    case 1:
      for (size_t i = b; i < Count; ++i) Row[i] = static_cast<uint8_t>(Row[i] + Row[i - b]);
      break;
    case 2:
      if (Prev)
        for (size_t i = 0; i < Count; ++i) Row[i] = static_cast<uint8_t>(Row[i] + Prev[i]);
      break;
    case 3:
      for (size_t i = 0; i < Count; ++i) {
        unsigned left = i >= b ? Row[i - b] : 0;
        unsigned up = Prev ? Prev[i] : 0;
        Row[i] = static_cast<uint8_t>(Row[i] + ((left + up) >> 1));
      }
      break;
    case 4:
      for (size_t i = 0; i < Count; ++i) {
        int left = i >= b ? Row[i - b] : 0;
        int up = Prev ? Prev[i] : 0;
        int upLeft = (Prev && i >= b) ? Prev[i - b] : 0;
        Row[i] = static_cast<uint8_t>(Row[i] + Paeth(left, up, upLeft));
      }
      break;
    default: break;  // 0 (None) and unknown types
  }
}

void DecodeTIFFRow(uint8_t* Row, size_t Count, uint64_t Colors, int32_t BitsPerComponent, uint64_t Columns,
                   std::vector<uint8_t>& Scratch) {
  if (Count == 0 || Colors == 0 || BitsPerComponent <= 0) return;
  const uint64_t samples = SaturatingMul(Colors, Columns);
  if (BitsPerComponent == 8) {
    // The left neighbour of the same component is Colors bytes back; no
    // per-component accumulator is needed, so any number of components works.
    const size_t end = static_cast<size_t>(std::min<uint64_t>(samples, Count));
    for (uint64_t i = Colors; i < end; ++i) Row[i] = static_cast<uint8_t>(Row[i] + Row[i - Colors]);
    return;
  }
  Scratch.assign(Row, Row + Count);
  std::memset(Row, 0, Count);
  if (BitsPerComponent > 16) return;  // no such samples in PDF: the row stays cleared
  const int n = BitsPerComponent;
  const uint32_t mask = (1u << n) - 1;
  // Samples whose first bit lies inside the row as far as it is kept.
  const uint64_t inRow = (static_cast<uint64_t>(Count) * 8 + static_cast<uint64_t>(n) - 1) / static_cast<uint64_t>(n);
  const uint64_t end = std::min(samples, inRow);
  for (uint64_t j = 0; j < end; ++j) {
    const uint64_t bit = j * static_cast<uint64_t>(n);
    uint32_t v = ReadBits(Scratch.data(), Count, bit, n);
    if (j >= Colors) v += ReadBits(Row, Count, bit - Colors * static_cast<uint64_t>(n), n);
    OrBits(Row, Count, bit, n, v & mask);
  }
}

std::string UndoPredictor(std::string_view Decoded, const TPDFFlateParms& Parms, size_t MaxSize) {
  if (Parms.Predictor < 2) return std::string(Decoded.substr(0, MaxSize));
  const uint64_t colors = NonNegative(Parms.Colors);
  const uint64_t bpc = NonNegative(Parms.BitsPerComponent);
  const uint64_t columns = NonNegative(Parms.Columns);
  const uint64_t pixelBits = colors * bpc;  // below 2^62
  const uint64_t pixelBytes = std::max<uint64_t>(1, (pixelBits + 7) / 8);
  const uint64_t rowBytes = (SaturatingMul(pixelBits, columns) + 7) / 8;
  const bool png = Parms.Predictor >= 10;
  const uint64_t stride = png ? rowBytes + 1 : rowBytes;
  const uint64_t length = Decoded.size();
  if (stride == 0 || length == 0 || MaxSize == 0) return {};
  const uint64_t rows = (length + stride - 1) / stride;
  const uint64_t data = png ? length - rows : length;
  // rows * rowBytes < length + rowBytes: no overflow.
  const uint64_t full = rows * rowBytes;
  const uint64_t outLen =
      std::min({full, data + std::max<uint64_t>(data, kMaxPredictorPadding), static_cast<uint64_t>(MaxSize)});
  std::string out(static_cast<size_t>(outLen), '\0');
  uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
  const uint8_t* d = reinterpret_cast<const uint8_t*>(Decoded.data());
  const size_t bpp = static_cast<size_t>(std::min(pixelBytes, rowBytes));
  std::vector<uint8_t> scratch;
  for (uint64_t k = 0; k < rows; ++k) {
    const uint64_t start = k * rowBytes;
    if (start >= outLen) break;
    const size_t count = static_cast<size_t>(std::min(rowBytes, outLen - start));
    const uint64_t src = k * stride + (png ? 1 : 0);
    const size_t avail = src < length ? static_cast<size_t>(std::min<uint64_t>(count, length - src)) : 0;
    if (avail) std::memcpy(o + start, d + src, avail);
    if (png)
      DecodePNGRow(d[k * stride], o + start, k ? o + (start - rowBytes) : nullptr, count, bpp);
    else if (Parms.Predictor == 2)
      DecodeTIFFRow(o + start, count, colors, Parms.BitsPerComponent, columns, scratch);
  }
  return out;
}

std::string InflateWithPredictor(std::string_view Bytes, const TPDFFlateParms& Parms, size_t MaxSize) {
  std::string decoded = Inflate(Bytes, MaxSize);
  if (Parms.Predictor < 2) return decoded;
  return UndoPredictor(decoded, Parms, MaxSize);
}

}  // namespace pagelore
