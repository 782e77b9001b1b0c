// A zlib-format stream decoder that writes straight into the caller's buffer
// and can be given more room part way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pagelore {

class TInflater {
 public:
  enum class EStep { NeedRoom, Ended };

  // Starts on In[0..Size), which must outlive the decoding.
  void Start(const unsigned char* In, size_t Size);
  // Decodes into Out[Produced..Room), Out[0..Produced) being everything
  // produced so far (the matches refer back into it). NeedRoom: Produced ==
  // Room and the stream goes on. Ended: the final block is done, or the data
  // is damaged or cut, and Out holds everything decoded before that point.
  EStep Run(unsigned char* Out, size_t& Produced, size_t Room);

  // One table entry: bits 0-4 the bits it takes, 8-11 its extra bits (a
  // link: the bits that index its sub-table), 12-14 its kind, 16-31 its value.
  using TEntry = uint32_t;
  // Primary table bits and the most any table holds with its sub-tables:
  // at most one sub-table per code longer than the primary bits (286 of
  // them, or 30), none deeper than a 15-bit code.
  static constexpr unsigned kLitRoot = 10, kDistRoot = 8;
  static constexpr size_t kLitEntries = (size_t(1) << kLitRoot) + 286 * (size_t(1) << (15 - kLitRoot));
  static constexpr size_t kDistEntries = (size_t(1) << kDistRoot) + 30 * (size_t(1) << (15 - kDistRoot));

 private:
  enum class EMode { Header, Block, Stored, Codes, Done };

  void Fill();
  bool Need(unsigned N);
  uint32_t Take(unsigned N);
  void ReadHeader();
  void ReadBlockHeader();
  bool ReadDynamicTables();
  // Codes: the fast loop while input and room allow, then symbol by symbol.
  EStep Decode(unsigned char* Out, size_t& Produced, size_t Room);

  const unsigned char* In_ = nullptr;
  const unsigned char* End_ = nullptr;
  uint64_t Hold_ = 0;
  unsigned Bits_ = 0;
  EMode Mode_ = EMode::Done;
  bool Final_ = false;
  size_t StoredLeft_ = 0;
  // A match cut short by the room.
  unsigned MatchLeft_ = 0;
  unsigned MatchDist_ = 0;
  const TEntry* Lit_ = nullptr;
  const TEntry* Dist_ = nullptr;
  unsigned LitBits_ = 0;
  unsigned DistBits_ = 0;
  TEntry LitTable_[kLitEntries];
  TEntry DistTable_[kDistEntries];
};

}  // namespace pagelore
