#include "security/sha2.h"

#include <cstring>

#include "security/wipe.h"

namespace pagelore {

namespace {

// Fractional parts of the cube roots of the first 64 (80) primes.
constexpr uint32_t kRound256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint64_t kRound512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// Fractional parts of the square roots of the first 8 primes (SHA-256, SHA-512)
// and of the 9th to 16th primes (SHA-384).
constexpr uint32_t kInit256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr uint64_t kInit512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                                  0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
constexpr uint64_t kInit384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
                                  0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};

inline uint32_t RotR32(uint32_t x, unsigned n) {
  return (x >> n) | (x << (32 - n));
}
inline uint64_t RotR64(uint64_t x, unsigned n) {
  return (x >> n) | (x << (64 - n));
}

// Buffers input into whole blocks for Block; shared by both hash families.
template <class Hash, size_t BlockSize>
void FeedBlocks(Hash& h, uint8_t* Buffer, size_t& Buffered, const uint8_t* p, size_t Length) {
  if (Length == 0) return;  // p may be null then
  if (Buffered > 0) {
    size_t take = BlockSize - Buffered < Length ? BlockSize - Buffered : Length;
    std::memcpy(Buffer + Buffered, p, take);
    Buffered += take;
    p += take;
    Length -= take;
    if (Buffered < BlockSize) return;
    h(Buffer);
    Buffered = 0;
  }
  for (; Length >= BlockSize; p += BlockSize, Length -= BlockSize) h(p);
  if (Length > 0) {
    std::memcpy(Buffer, p, Length);
    Buffered = Length;
  }
}

}  // namespace

// ---- SHA-256 ----

TSHA256::~TSHA256() {
  WipeBytes(State_, sizeof State_);
  WipeBytes(Buffer_, sizeof Buffer_);
}

void TSHA256::Reset() {
  std::memcpy(State_, kInit256, sizeof State_);
  Length_ = 0;
  Buffered_ = 0;
}

void TSHA256::Block(const uint8_t* Data) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(Data[4 * i]) << 24 | uint32_t(Data[4 * i + 1]) << 16 | uint32_t(Data[4 * i + 2]) << 8 |
           uint32_t(Data[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = RotR32(w[i - 15], 7) ^ RotR32(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = RotR32(w[i - 2], 17) ^ RotR32(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = State_[0], b = State_[1], c = State_[2], d = State_[3];
  uint32_t e = State_[4], f = State_[5], g = State_[6], h = State_[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t t1 = h + (RotR32(e, 6) ^ RotR32(e, 11) ^ RotR32(e, 25)) + ((e & f) ^ (~e & g)) + kRound256[i] + w[i];
    uint32_t t2 = (RotR32(a, 2) ^ RotR32(a, 13) ^ RotR32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  State_[0] += a;
  State_[1] += b;
  State_[2] += c;
  State_[3] += d;
  State_[4] += e;
  State_[5] += f;
  State_[6] += g;
  State_[7] += h;
}

void TSHA256::Update(const void* Data, size_t Length) {
  Length_ += Length;
  auto block = [this](const uint8_t* p) { Block(p); };
  FeedBlocks<decltype(block), 64>(block, Buffer_, Buffered_, static_cast<const uint8_t*>(Data), Length);
}

void TSHA256::Final(uint8_t* Digest) {
  uint64_t bits = Length_ * 8;
  static const uint8_t kPad[64] = {0x80};
  Update(kPad, Buffered_ < 56 ? 56 - Buffered_ : 120 - Buffered_);
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = uint8_t(bits >> (56 - 8 * i));
  Update(tail, 8);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) Digest[4 * i + j] = uint8_t(State_[i] >> (24 - 8 * j));
  Reset();
}

// ---- SHA-512 and SHA-384 ----

TSHA512::~TSHA512() {
  WipeBytes(State_, sizeof State_);
  WipeBytes(Buffer_, sizeof Buffer_);
}

void TSHA512::Reset() {
  std::memcpy(State_, SHA384_ ? kInit384 : kInit512, sizeof State_);
  Length_ = 0;
  Buffered_ = 0;
}

void TSHA512::Block(const uint8_t* Data) {
  uint64_t w[80];
  for (int i = 0; i < 16; ++i) {
    uint64_t v = 0;
    for (int j = 0; j < 8; ++j) v = v << 8 | Data[8 * i + j];
    w[i] = v;
  }
  for (int i = 16; i < 80; ++i) {
    uint64_t s0 = RotR64(w[i - 15], 1) ^ RotR64(w[i - 15], 8) ^ (w[i - 15] >> 7);
    uint64_t s1 = RotR64(w[i - 2], 19) ^ RotR64(w[i - 2], 61) ^ (w[i - 2] >> 6);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint64_t a = State_[0], b = State_[1], c = State_[2], d = State_[3];
  uint64_t e = State_[4], f = State_[5], g = State_[6], h = State_[7];
  for (int i = 0; i < 80; ++i) {
    uint64_t t1 = h + (RotR64(e, 14) ^ RotR64(e, 18) ^ RotR64(e, 41)) + ((e & f) ^ (~e & g)) + kRound512[i] + w[i];
    uint64_t t2 = (RotR64(a, 28) ^ RotR64(a, 34) ^ RotR64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  State_[0] += a;
  State_[1] += b;
  State_[2] += c;
  State_[3] += d;
  State_[4] += e;
  State_[5] += f;
  State_[6] += g;
  State_[7] += h;
}

void TSHA512::Update(const void* Data, size_t Length) {
  Length_ += Length;
  auto block = [this](const uint8_t* p) { Block(p); };
  FeedBlocks<decltype(block), 128>(block, Buffer_, Buffered_, static_cast<const uint8_t*>(Data), Length);
}

void TSHA512::Final(uint8_t* Digest) {
  uint64_t bits = Length_ * 8;
  static const uint8_t kPad[128] = {0x80};
  Update(kPad, Buffered_ < 112 ? 112 - Buffered_ : 240 - Buffered_);
  // A 128-bit length field whose high half is always zero here.
  uint8_t tail[16] = {};
  for (int i = 0; i < 8; ++i) tail[8 + i] = uint8_t(bits >> (56 - 8 * i));
  Update(tail, 16);
  size_t words = DigestSize() / 8;
  for (size_t i = 0; i < words; ++i)
    for (int j = 0; j < 8; ++j) Digest[8 * i + j] = uint8_t(State_[i] >> (56 - 8 * j));
  Reset();
}

// ---- One-shot forms ----

std::string SHA256(std::string_view Bytes) {
  TSHA256 h;
  h.Update(Bytes);
  std::string digest(TSHA256::kDigestSize, '\0');
  h.Final(reinterpret_cast<uint8_t*>(digest.data()));
  return digest;
}

static std::string SHA512Family(std::string_view Bytes, bool SHA384) {
  TSHA512 h(SHA384);
  h.Update(Bytes);
  std::string digest(h.DigestSize(), '\0');
  h.Final(reinterpret_cast<uint8_t*>(digest.data()));
  return digest;
}

std::string SHA384(std::string_view Bytes) {
  return SHA512Family(Bytes, true);
}
std::string SHA512(std::string_view Bytes) {
  return SHA512Family(Bytes, false);
}

}  // namespace pagelore
