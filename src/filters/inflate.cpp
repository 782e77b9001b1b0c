#include "filters/inflate.h"

#include <algorithm>
#include <cstring>

namespace pagelore {

namespace {

using TEntry = TInflater::TEntry;

enum : uint32_t { kLiteral = 0, kBase = 1, kEnd = 2, kLink = 3, kBad = 4 };

constexpr TEntry Entry(uint32_t Kind, uint32_t Value, uint32_t Extra, uint32_t Bits) {
  return (Value << 16) | (Kind << 12) | (Extra << 8) | Bits;
}
inline uint32_t KindOf(TEntry E) {
  return (E >> 12) & 7;
}
inline unsigned BitsOf(TEntry E) {
  return E & 31;
}
inline unsigned ExtraOf(TEntry E) {
  return (E >> 8) & 15;
}
inline uint32_t ValueOf(TEntry E) {
  return E >> 16;
}
inline uint64_t LowBits(uint64_t V, unsigned N) {
  return V & ((uint64_t(1) << N) - 1);
}

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

enum class ETable { CodeLengths, Literals, Distances };

// Each symbol's entry without its bit count.
struct TSymbolEntries {
  TEntry Codes[19], Lit[288], Dist[32];
  constexpr TSymbolEntries() : Codes(), Lit(), Dist() {
    for (uint32_t s = 0; s < 19; ++s) Codes[s] = Entry(kLiteral, s, 0, 0);
    for (uint32_t s = 0; s < 288; ++s)
      Lit[s] = s < 256    ? Entry(kLiteral, s, 0, 0)
               : s == 256 ? Entry(kEnd, 0, 0, 0)
               : s < 286  ? Entry(kBase, kLengthBase[s - 257], kLengthExtra[s - 257], 0)
                          : Entry(kBad, 0, 0, 0);
    for (uint32_t s = 0; s < 32; ++s)
      Dist[s] = s < 30 ? Entry(kBase, kDistBase[s], kDistExtra[s], 0) : Entry(kBad, 0, 0, 0);
  }
};
constexpr TSymbolEntries kSymbolEntries;

// Bit reversal of a byte, for the codes, which the input holds backwards.
struct TReverse {
  uint8_t Byte[256];
  constexpr TReverse() : Byte() {
    for (unsigned b = 0; b < 256; ++b) {
      unsigned r = 0;
      for (unsigned i = 0; i < 8; ++i) r |= ((b >> i) & 1u) << (7 - i);
      Byte[b] = static_cast<uint8_t>(r);
    }
  }
};
constexpr TReverse kReverse;

inline unsigned Reverse(unsigned Code, unsigned Length) {
  return ((unsigned(kReverse.Byte[Code & 255]) << 8) | kReverse.Byte[Code >> 8]) >> (16 - Length);
}

// Builds the lookup table of a canonical code from its lengths (0..15 each):
// a primary table of up to MaxRoot bits, indexed by the next bits of input,
// and below it sub-tables for the longer codes. False for a set of lengths
// that is over-subscribed, or incomplete other than a single code of one bit
// (a code-length set may not be incomplete at all, nor empty).
bool BuildTable(const uint8_t* Lengths, unsigned N, ETable Table, TEntry* Out, unsigned MaxRoot, unsigned& Root) {
  unsigned count[16] = {};
  for (unsigned s = 0; s < N; ++s) ++count[Lengths[s]];
  count[0] = 0;
  unsigned max = 15;
  while (max > 0 && count[max] == 0) --max;
  if (max == 0) {
    if (Table == ETable::CodeLengths) return false;
    // No codes: any use of the table is an error.
    Root = 1;
    Out[0] = Out[1] = Entry(kBad, 0, 0, 1);
    return true;
  }
  int left = 1;
  for (unsigned len = 1; len <= 15; ++len) {
    left = left * 2 - static_cast<int>(count[len]);
    if (left < 0) return false;
  }
  if (left > 0 && (Table == ETable::CodeLengths || max != 1)) return false;
  const unsigned root = std::min(MaxRoot, max);
  Root = root;
  const TEntry* entries = Table == ETable::CodeLengths ? kSymbolEntries.Codes
                          : Table == ETable::Literals  ? kSymbolEntries.Lit
                                                       : kSymbolEntries.Dist;
  // The symbols by length, in symbol order within a length: the order of
  // their canonical codes.
  unsigned start[17];
  start[1] = 0;
  for (unsigned len = 1; len <= 15; ++len) start[len + 1] = start[len] + count[len];
  uint16_t sorted[288];
  {
    unsigned at[16];
    std::copy(start, start + 16, at);
    for (unsigned s = 0; s < N; ++s)
      if (Lengths[s] != 0) sorted[at[Lengths[s]]++] = static_cast<uint16_t>(s);
  }
  // Only the single code of one bit leaves an entry unused.
  if (left > 0) Out[0] = Out[1] = Entry(kBad, 0, 0, root);
  // The primary table grows with the lengths: the codes of each length are
  // written into a table of that many bits, which is then doubled. Entries
  // not yet written are those of longer codes, written later.
  unsigned code = 0, i = 0;
  for (unsigned len = 1; len <= root; ++len, code <<= 1) {
    for (; i < start[len + 1]; ++i, ++code) Out[Reverse(code, len)] = entries[sorted[i]] | len;
    if (len < root) std::memcpy(Out + (size_t(1) << len), Out, (size_t(1) << len) * sizeof(TEntry));
  }
  if (max <= root) return true;
  // Longer codes: a sub-table under each primary entry they start with, as
  // deep as the longest of them.
  const unsigned size = 1u << root;
  uint8_t depth[1u << TInflater::kLitRoot];
  uint16_t offset[1u << TInflater::kLitRoot];
  uint16_t prefixes[288], codes[288];
  unsigned nPrefixes = 0;
  std::memset(depth, 0, size);
  const unsigned first = i;
  for (unsigned len = root + 1; len <= max; ++len, code <<= 1)
    for (; i < start[len + 1]; ++i, ++code) {
      const unsigned rev = Reverse(code, len), p = rev & (size - 1);
      codes[i] = static_cast<uint16_t>(rev);
      if (depth[p] == 0) prefixes[nPrefixes++] = static_cast<uint16_t>(p);
      // The lengths only grow: the last is the deepest.
      depth[p] = static_cast<uint8_t>(len - root);
    }
  unsigned used = size;
  for (unsigned k = 0; k < nPrefixes; ++k) {
    const unsigned p = prefixes[k];
    offset[p] = static_cast<uint16_t>(used);
    Out[p] = Entry(kLink, used, depth[p], root);
    used += 1u << depth[p];
  }
  for (unsigned k = first; k < i; ++k) {
    const unsigned len = Lengths[sorted[k]];
    const unsigned p = codes[k] & (size - 1);
    TEntry* sub = Out + offset[p];
    const TEntry e = entries[sorted[k]] | len;
    for (unsigned j = codes[k] >> root; j < (1u << depth[p]); j += 1u << (len - root)) sub[j] = e;
  }
  return true;
}

struct TFixedTables {
  TEntry Lit[TInflater::kLitEntries];
  TEntry Dist[TInflater::kDistEntries];
  unsigned LitBits = 0, DistBits = 0;
  TFixedTables() {
    uint8_t lengths[288];
    std::fill(lengths, lengths + 144, uint8_t(8));
    std::fill(lengths + 144, lengths + 256, uint8_t(9));
    std::fill(lengths + 256, lengths + 280, uint8_t(7));
    std::fill(lengths + 280, lengths + 288, uint8_t(8));
    BuildTable(lengths, 288, ETable::Literals, Lit, TInflater::kLitRoot, LitBits);
    std::fill(lengths, lengths + 32, uint8_t(5));
    BuildTable(lengths, 32, ETable::Distances, Dist, TInflater::kDistRoot, DistBits);
  }
};

const TFixedTables& FixedTables() {
  static const TFixedTables tables;
  return tables;
}

inline uint64_t Load64(const unsigned char* P) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | P[i];
  return v;
#else
  uint64_t v;
  std::memcpy(&v, P, 8);
  return v;
#endif
}

// The fast loop's needs: input for two word refills, room for a longest match
// with the copy's overrun and a few literals.
constexpr ptrdiff_t kFastInput = 16;
constexpr ptrdiff_t kFastRoom = 258 + 16 + 8;

}  // namespace

void TInflater::Start(const unsigned char* In, size_t Size) {
  In_ = In;
  End_ = In + Size;
  Hold_ = 0;
  Bits_ = 0;
  Mode_ = EMode::Header;
  Final_ = false;
  StoredLeft_ = 0;
  MatchLeft_ = 0;
  MatchDist_ = 0;
}

// A word at a time while eight bytes remain (the bits held above Bits_ are
// then those of the next bytes, which a refill only writes again), else byte
// by byte.
void TInflater::Fill() {
  if (Bits_ > 56) return;
  if (End_ - In_ >= 8) {
    Hold_ |= Load64(In_) << Bits_;
    In_ += (63 - Bits_) >> 3;
    Bits_ |= 56;
    return;
  }
  while (Bits_ <= 56 && In_ < End_) {
    Hold_ |= uint64_t(*In_++) << Bits_;
    Bits_ += 8;
  }
}

bool TInflater::Need(unsigned N) {
  if (Bits_ < N) Fill();
  return Bits_ >= N;
}

uint32_t TInflater::Take(unsigned N) {
  const uint32_t v = static_cast<uint32_t>(LowBits(Hold_, N));
  Hold_ >>= N;
  Bits_ -= N;
  return v;
}

void TInflater::ReadHeader() {
  Mode_ = EMode::Done;
  if (!Need(16)) return;
  const uint32_t cmf = Take(8), flg = Take(8);
  // Deflate, a window of at most 32 KiB, the check bits right, no preset dictionary.
  if ((cmf * 256 + flg) % 31 != 0 || (cmf & 15) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0) return;
  Mode_ = EMode::Block;
}

void TInflater::ReadBlockHeader() {
  Mode_ = EMode::Done;
  if (Final_ || !Need(3)) return;
  Final_ = Take(1) != 0;
  switch (Take(2)) {
    case 0: {
      // To the byte boundary; the whole bytes still held go back to the input.
      Take(Bits_ & 7);
      In_ -= Bits_ / 8;
      Hold_ = 0;
      Bits_ = 0;
      if (End_ - In_ < 4) return;
      const unsigned len = In_[0] | (unsigned(In_[1]) << 8), nlen = In_[2] | (unsigned(In_[3]) << 8);
      if (len != (~nlen & 0xFFFF)) return;
      In_ += 4;
      StoredLeft_ = len;
      Mode_ = EMode::Stored;
      return;
    }
    case 1: {
      const TFixedTables& fixed = FixedTables();
      Lit_ = fixed.Lit;
      Dist_ = fixed.Dist;
      LitBits_ = fixed.LitBits;
      DistBits_ = fixed.DistBits;
      Mode_ = EMode::Codes;
      return;
    }
    case 2:
      if (ReadDynamicTables()) Mode_ = EMode::Codes;
      return;
    default: return;
  }
}

bool TInflater::ReadDynamicTables() {
  if (!Need(14)) return false;
  const unsigned nlen = Take(5) + 257, ndist = Take(5) + 1, ncode = Take(4) + 4;
  if (nlen > 286 || ndist > 30) return false;
  static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t lengths[286 + 30] = {};
  for (unsigned i = 0; i < ncode; ++i) {
    if (!Need(3)) return false;
    lengths[kOrder[i]] = static_cast<uint8_t>(Take(3));
  }
  TEntry codeTable[128];
  unsigned codeBits = 0;
  if (!BuildTable(lengths, 19, ETable::CodeLengths, codeTable, 7, codeBits)) return false;
  const unsigned total = nlen + ndist;
  unsigned have = 0;
  while (have < total) {
    Fill();
    const TEntry e = codeTable[LowBits(Hold_, codeBits)];
    if (BitsOf(e) > Bits_) return false;
    Take(BitsOf(e));
    const unsigned sym = ValueOf(e);
    if (sym < 16) {
      lengths[have++] = static_cast<uint8_t>(sym);
      continue;
    }
    uint8_t len = 0;
    unsigned copy;
    if (sym == 16) {
      if (!Need(2) || have == 0) return false;
      len = lengths[have - 1];
      copy = 3 + Take(2);
    } else if (sym == 17) {
      if (!Need(3)) return false;
      copy = 3 + Take(3);
    } else {
      if (!Need(7)) return false;
      copy = 11 + Take(7);
    }
    if (have + copy > total) return false;
    std::fill(lengths + have, lengths + have + copy, len);
    have += copy;
  }
  // A block that cannot end is refused.
  if (lengths[256] == 0) return false;
  if (!BuildTable(lengths, nlen, ETable::Literals, LitTable_, kLitRoot, LitBits_)) return false;
  if (!BuildTable(lengths + nlen, ndist, ETable::Distances, DistTable_, kDistRoot, DistBits_)) return false;
  Lit_ = LitTable_;
  Dist_ = DistTable_;
  return true;
}

TInflater::EStep TInflater::Run(unsigned char* Out, size_t& Produced, size_t Room) {
  for (;;) {
    switch (Mode_) {
      case EMode::Header: ReadHeader(); break;
      case EMode::Block: ReadBlockHeader(); break;
      case EMode::Stored: {
        const size_t n = std::min({StoredLeft_, static_cast<size_t>(End_ - In_), Room - Produced});
        std::memcpy(Out + Produced, In_, n);
        In_ += n;
        Produced += n;
        StoredLeft_ -= n;
        if (StoredLeft_ == 0) {
          Mode_ = EMode::Block;
        } else if (Produced == Room) {
          return EStep::NeedRoom;
        } else {
          Mode_ = EMode::Done;  // cut short
        }
        break;
      }
      case EMode::Codes:
        if (Decode(Out, Produced, Room) == EStep::NeedRoom) return EStep::NeedRoom;
        break;
      case EMode::Done: return EStep::Ended;
    }
  }
}

TInflater::EStep TInflater::Decode(unsigned char* Out, size_t& Produced, size_t Room) {
  unsigned char* out = Out + Produced;
  unsigned char* const outEnd = Out + Room;
  const TEntry* const lit = Lit_;
  const TEntry* const dist = Dist_;
  const uint64_t litMask = (uint64_t(1) << LitBits_) - 1;
  const uint64_t distMask = (uint64_t(1) << DistBits_) - 1;

  // A match cut short by the room goes on first.
  if (MatchLeft_ > 0) {
    const size_t n = std::min<size_t>(MatchLeft_, static_cast<size_t>(outEnd - out));
    const unsigned char* from = out - MatchDist_;
    for (size_t i = 0; i < n; ++i) out[i] = from[i];
    out += n;
    MatchLeft_ -= static_cast<unsigned>(n);
    Produced = static_cast<size_t>(out - Out);
    if (MatchLeft_ > 0) return EStep::NeedRoom;
  }

  // The fast loop: after a word refill the hold has at least 56 bits, enough
  // for a length, its extra bits, a distance and its extra bits. Bits of hold
  // above `bits` are those of the next input bytes, so refilling over them is
  // harmless.
  {
    const unsigned char* in = In_;
    const unsigned char* const inEnd = End_;
    uint64_t hold = Hold_;
    unsigned bits = Bits_;
    EMode mode = EMode::Codes;
    while (inEnd - in >= kFastInput && outEnd - out >= kFastRoom) {
      hold |= Load64(in) << bits;
      in += (63 - bits) >> 3;
      bits |= 56;
      TEntry e = lit[hold & litMask];
      if (KindOf(e) == kLiteral) {
        // A run of literals needs no refill for three of them.
        hold >>= BitsOf(e);
        bits -= BitsOf(e);
        *out++ = static_cast<unsigned char>(ValueOf(e));
        e = lit[hold & litMask];
        if (KindOf(e) == kLiteral) {
          hold >>= BitsOf(e);
          bits -= BitsOf(e);
          *out++ = static_cast<unsigned char>(ValueOf(e));
          e = lit[hold & litMask];
          if (KindOf(e) == kLiteral) {
            hold >>= BitsOf(e);
            bits -= BitsOf(e);
            *out++ = static_cast<unsigned char>(ValueOf(e));
            continue;
          }
        }
        // The primary entry depends on bits already held: it stays valid.
        hold |= Load64(in) << bits;
        in += (63 - bits) >> 3;
        bits |= 56;
      }
      if (KindOf(e) == kLink) {
        e = lit[ValueOf(e) + LowBits(hold >> BitsOf(e), ExtraOf(e))];
        if (KindOf(e) == kLiteral) {
          hold >>= BitsOf(e);
          bits -= BitsOf(e);
          *out++ = static_cast<unsigned char>(ValueOf(e));
          continue;
        }
      }
      hold >>= BitsOf(e);
      bits -= BitsOf(e);
      if (KindOf(e) != kBase) {
        mode = KindOf(e) == kEnd ? (Final_ ? EMode::Done : EMode::Block) : EMode::Done;
        break;
      }
      const unsigned length = ValueOf(e) + static_cast<unsigned>(LowBits(hold, ExtraOf(e)));
      hold >>= ExtraOf(e);
      bits -= ExtraOf(e);
      TEntry d = dist[hold & distMask];
      if (KindOf(d) == kLink) d = dist[ValueOf(d) + LowBits(hold >> BitsOf(d), ExtraOf(d))];
      hold >>= BitsOf(d);
      bits -= BitsOf(d);
      if (KindOf(d) != kBase) {
        mode = EMode::Done;
        break;
      }
      const unsigned distance = ValueOf(d) + static_cast<unsigned>(LowBits(hold, ExtraOf(d)));
      hold >>= ExtraOf(d);
      bits -= ExtraOf(d);
      if (distance > static_cast<size_t>(out - Out)) {
        mode = EMode::Done;
        break;
      }
      const unsigned char* from = out - distance;
      unsigned char* to = out;
      out += length;
      if (distance >= 16) {
        do {
          std::memcpy(to, from, 16);
          to += 16;
          from += 16;
        } while (to < out);
      } else if (distance >= 8) {
        do {
          std::memcpy(to, from, 8);
          to += 8;
          from += 8;
        } while (to < out);
      } else if (distance == 1) {
        std::memset(to, *from, length);
      } else {
        // A short period: the first bytes one by one, until a whole number
        // of periods of at least 8 bytes lies behind; then 8 at a time from
        // that far back.
        const unsigned step = distance * ((8 + distance - 1) / distance);
        const unsigned head = std::min(length, step - distance);
        for (unsigned i = 0; i < head; ++i) to[i] = from[i];
        to += head;
        while (to < out) {
          std::memcpy(to, to - step, 8);
          to += 8;
        }
      }
    }
    // Back to the careful state: only the bits counted are kept.
    Hold_ = LowBits(hold, bits);
    Bits_ = bits;
    In_ = in;
    Produced = static_cast<size_t>(out - Out);
    if (mode != EMode::Codes) {
      Mode_ = mode;
      return EStep::Ended;  // Run goes on with the next mode
    }
  }

  // Symbol by symbol near the end of the input or the room.
  for (;;) {
    if (out == outEnd) {
      Produced = static_cast<size_t>(out - Out);
      return EStep::NeedRoom;
    }
    Fill();
    TEntry e = lit[Hold_ & litMask];
    if (KindOf(e) == kLink) e = lit[ValueOf(e) + LowBits(Hold_ >> BitsOf(e), ExtraOf(e))];
    // Held bits short of the code: the input is used up.
    if (BitsOf(e) > Bits_) break;
    Take(BitsOf(e));
    if (KindOf(e) == kLiteral) {
      *out++ = static_cast<unsigned char>(ValueOf(e));
      continue;
    }
    if (KindOf(e) == kEnd) {
      Produced = static_cast<size_t>(out - Out);
      Mode_ = Final_ ? EMode::Done : EMode::Block;
      return EStep::Ended;
    }
    if (KindOf(e) != kBase || Bits_ < ExtraOf(e)) break;
    const unsigned length = ValueOf(e) + Take(ExtraOf(e));
    TEntry d = dist[Hold_ & distMask];
    if (KindOf(d) == kLink) d = dist[ValueOf(d) + LowBits(Hold_ >> BitsOf(d), ExtraOf(d))];
    if (BitsOf(d) > Bits_) break;
    Take(BitsOf(d));
    if (KindOf(d) != kBase || Bits_ < ExtraOf(d)) break;
    const unsigned distance = ValueOf(d) + Take(ExtraOf(d));
    if (distance > static_cast<size_t>(out - Out)) break;
    const size_t n = std::min<size_t>(length, static_cast<size_t>(outEnd - out));
    const unsigned char* from = out - distance;
    for (size_t i = 0; i < n; ++i) out[i] = from[i];
    out += n;
    if (n < length) {
      MatchLeft_ = length - static_cast<unsigned>(n);
      MatchDist_ = distance;
      Produced = static_cast<size_t>(out - Out);
      return EStep::NeedRoom;
    }
  }
  Produced = static_cast<size_t>(out - Out);
  Mode_ = EMode::Done;
  return EStep::Ended;
}

}  // namespace pagelore
