// Predictors of the Flate and LZW filters: PNG row filters (per-row type
// byte) and TIFF horizontal differencing, undone after decompression.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filters/flate.h"

namespace pagelore {

// Decode parameters of one filter, as read from the stream's parameter dictionary.
struct TPDFFlateParms {
  int32_t Predictor = 1;
  int32_t Colors = 1;
  int32_t BitsPerComponent = 8;
  int32_t Columns = 1;
};

// Inflate, then undo the predictor (Predictor below 2 is plain Inflate).
std::string InflateWithPredictor(std::string_view Bytes, const TPDFFlateParms& Parms,
                                 size_t MaxSize = kMaxDecodedStreamSize);

// Undoes the predictor on decompressed data. Predictor 10 and above: rows of
// one type byte and a row of data; 2: TIFF rows; 3 to 9: plain rows. The
// result is whole rows, the last one zero-padded; the padding never exceeds
// the data itself by more than kMaxPredictorPadding, so absurd row sizes
// cannot turn a few bytes into a huge block of zeros.
std::string UndoPredictor(std::string_view Decoded, const TPDFFlateParms& Parms,
                          size_t MaxSize = kMaxDecodedStreamSize);

constexpr size_t kMaxPredictorPadding = 65536;

// Reverses one PNG row filter in place. Prev is the decoded previous row
// (nil for the first row) and holds at least Count bytes; an unknown type
// leaves the row as it is.
void DecodePNGRow(uint8_t Type, uint8_t* Row, const uint8_t* Prev, size_t Count, size_t BytesPerPixel);

// Reverses TIFF differencing of one row in place: each sample adds the
// decoded sample of the same component one pixel to the left, modulo
// 2^BitsPerComponent. Samples are packed most significant bit first; 16-bit
// samples are big-endian. Count may be less than the full row (a cut last
// row): bits beyond it read as 0 and are not written. Scratch is reused.
void DecodeTIFFRow(uint8_t* Row, size_t Count, uint64_t Colors, int32_t BitsPerComponent, uint64_t Columns,
                   std::vector<uint8_t>& Scratch);

}  // namespace pagelore
