// The LZW filter: variable-width codes (9 to 12 bits, most significant bit
// first) over a table of 4096 byte strings, with the TIFF and PNG predictors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filters/flate.h"

namespace pagelore {

// Same fields as TPDFFlateParms, plus EarlyChange (1: the code width grows
// one code early).
struct TPDFLZWParms {
  int32_t Predictor = 1;
  int32_t Colors = 1;
  int32_t BitsPerComponent = 8;
  int32_t Columns = 1;
  int32_t EarlyChange = 1;
};

// Entries live in a node arena (each entry points at its prefix), so adding
// an entry costs the same whatever its length, and an entry keeps its value
// even when the slot it was made from is overwritten later.
class TPDFLZWDecompressor {
 public:
  // The decoded bytes (at most MaxSize), predictor undone; decoding ends at
  // the end code or when no whole code is left.
  std::string Decode(std::string_view Bytes, const TPDFLZWParms& Parms, size_t MaxSize = kMaxDecodedStreamSize);

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static constexpr uint32_t kTableSize = 4096;

  struct TNode {
    uint32_t Parent;  // kEmpty for the 256 single bytes
    uint32_t Length;
    uint8_t Byte;
    uint8_t First;
  };

  uint32_t ReadCode();
  void ResetCodeWidth();
  // The string of Entry followed by Byte.
  uint32_t Append(uint32_t Entry, uint8_t Byte);
  void AddEntry(uint32_t Entry);
  // Appends the string of Entry; false once the output is full.
  bool Emit(uint32_t Entry);
  // Drops nodes that no table slot reaches; false when too many remain.
  bool Compact();

  bool EarlyChange = true;
  int32_t InitialCodeSize = 9;
  int32_t CodeSize = 9;
  std::string_view Input;
  size_t InputPos = 0;
  int32_t BitPos = 0;
  uint32_t BitMask = 511;
  uint32_t EOICode = 257;
  uint32_t ClearCode = 256;
  uint32_t NextCode = 258;
  std::string Output;
  size_t OutputLen = 0;
  size_t MaxOutput = 0;
  std::array<uint32_t, kTableSize> Table{};
  uint32_t ChangeCode = 510;
  std::vector<TNode> Nodes;
  size_t CompactAt = 0;
};

}  // namespace pagelore
