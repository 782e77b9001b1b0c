#include "security/aes.h"

#include <array>
#include <cstring>

#include "security/wipe.h"

// The processor's AES instructions, where the compiler can reach them and the
// processor has them: a revision 6 key derivation encrypts up to 290 KB in
// one chain for every password tried.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define PAGELORE_AES_INSTRUCTIONS 1
#include <immintrin.h>
#endif

namespace pagelore {

namespace {

constexpr uint8_t kSBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76, 0xca, 0x82, 0xc9,
    0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0, 0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f,
    0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15, 0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07,
    0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75, 0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3,
    0x29, 0xe3, 0x2f, 0x84, 0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58,
    0xcf, 0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8, 0x51, 0xa3,
    0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2, 0xcd, 0x0c, 0x13, 0xec, 0x5f,
    0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73, 0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88,
    0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb, 0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac,
    0x62, 0x91, 0x95, 0xe4, 0x79, 0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a,
    0xae, 0x08, 0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a, 0x70,
    0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e, 0xe1, 0xf8, 0x98, 0x11,
    0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf, 0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42,
    0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

constexpr uint8_t kInvSBox[256] = {
    0x52, 0x09, 0x6a, 0xd5, 0x30, 0x36, 0xa5, 0x38, 0xbf, 0x40, 0xa3, 0x9e, 0x81, 0xf3, 0xd7, 0xfb, 0x7c, 0xe3, 0x39,
    0x82, 0x9b, 0x2f, 0xff, 0x87, 0x34, 0x8e, 0x43, 0x44, 0xc4, 0xde, 0xe9, 0xcb, 0x54, 0x7b, 0x94, 0x32, 0xa6, 0xc2,
    0x23, 0x3d, 0xee, 0x4c, 0x95, 0x0b, 0x42, 0xfa, 0xc3, 0x4e, 0x08, 0x2e, 0xa1, 0x66, 0x28, 0xd9, 0x24, 0xb2, 0x76,
    0x5b, 0xa2, 0x49, 0x6d, 0x8b, 0xd1, 0x25, 0x72, 0xf8, 0xf6, 0x64, 0x86, 0x68, 0x98, 0x16, 0xd4, 0xa4, 0x5c, 0xcc,
    0x5d, 0x65, 0xb6, 0x92, 0x6c, 0x70, 0x48, 0x50, 0xfd, 0xed, 0xb9, 0xda, 0x5e, 0x15, 0x46, 0x57, 0xa7, 0x8d, 0x9d,
    0x84, 0x90, 0xd8, 0xab, 0x00, 0x8c, 0xbc, 0xd3, 0x0a, 0xf7, 0xe4, 0x58, 0x05, 0xb8, 0xb3, 0x45, 0x06, 0xd0, 0x2c,
    0x1e, 0x8f, 0xca, 0x3f, 0x0f, 0x02, 0xc1, 0xaf, 0xbd, 0x03, 0x01, 0x13, 0x8a, 0x6b, 0x3a, 0x91, 0x11, 0x41, 0x4f,
    0x67, 0xdc, 0xea, 0x97, 0xf2, 0xcf, 0xce, 0xf0, 0xb4, 0xe6, 0x73, 0x96, 0xac, 0x74, 0x22, 0xe7, 0xad, 0x35, 0x85,
    0xe2, 0xf9, 0x37, 0xe8, 0x1c, 0x75, 0xdf, 0x6e, 0x47, 0xf1, 0x1a, 0x71, 0x1d, 0x29, 0xc5, 0x89, 0x6f, 0xb7, 0x62,
    0x0e, 0xaa, 0x18, 0xbe, 0x1b, 0xfc, 0x56, 0x3e, 0x4b, 0xc6, 0xd2, 0x79, 0x20, 0x9a, 0xdb, 0xc0, 0xfe, 0x78, 0xcd,
    0x5a, 0xf4, 0x1f, 0xdd, 0xa8, 0x33, 0x88, 0x07, 0xc7, 0x31, 0xb1, 0x12, 0x10, 0x59, 0x27, 0x80, 0xec, 0x5f, 0x60,
    0x51, 0x7f, 0xa9, 0x19, 0xb5, 0x4a, 0x0d, 0x2d, 0xe5, 0x7a, 0x9f, 0x93, 0xc9, 0x9c, 0xef, 0xa0, 0xe0, 0x3b, 0x4d,
    0xae, 0x2a, 0xf5, 0xb0, 0xc8, 0xeb, 0xbb, 0x3c, 0x83, 0x53, 0x99, 0x61, 0x17, 0x2b, 0x04, 0x7e, 0xba, 0x77, 0xd6,
    0x26, 0xe1, 0x69, 0x14, 0x63, 0x55, 0x21, 0x0c, 0x7d};

constexpr uint8_t kRoundConstant[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};

// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t GMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = uint8_t((a & 0x80) ? (a << 1) ^ 0x1b : a << 1);
    b >>= 1;
  }
  return r;
}

constexpr uint32_t RotR8(uint32_t x) {
  return (x >> 8) | (x << 24);
}

using TTables = std::array<std::array<uint32_t, 256>, 4>;

// Round tables: S-box (or its inverse) and the column mixing folded into one
// look-up per state byte; tables 1 to 3 are table 0 rotated.
constexpr TTables MakeTables(bool Inverse) {
  TTables t{};
  for (int x = 0; x < 256; ++x) {
    uint32_t w;
    if (!Inverse) {
      uint8_t s = kSBox[x];
      w = uint32_t(GMul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | GMul(s, 3);
    } else {
      uint8_t s = kInvSBox[x];
      w = uint32_t(GMul(s, 14)) << 24 | uint32_t(GMul(s, 9)) << 16 | uint32_t(GMul(s, 13)) << 8 | GMul(s, 11);
    }
    for (int k = 0; k < 4; ++k) {
      t[k][x] = w;
      w = RotR8(w);
    }
  }
  return t;
}

constexpr TTables kEnc = MakeTables(false);
constexpr TTables kDec = MakeTables(true);

inline uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void Store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

inline uint32_t SubWord(uint32_t w) {
  return uint32_t(kSBox[w >> 24]) << 24 | uint32_t(kSBox[(w >> 16) & 0xff]) << 16 |
         uint32_t(kSBox[(w >> 8) & 0xff]) << 8 | kSBox[w & 0xff];
}

}  // namespace

TAES::~TAES() {
  WipeBytes(EncKey_, sizeof EncKey_);
  WipeBytes(DecKey_, sizeof DecKey_);
}

bool TAES::SetKey(std::string_view Key) {
  Rounds_ = 0;
  size_t nk = Key.size() / 4;
  if (Key.size() != 16 && Key.size() != 24 && Key.size() != 32) return false;
  int rounds = int(nk) + 6;
  size_t words = 4 * size_t(rounds + 1);
  const uint8_t* k = reinterpret_cast<const uint8_t*>(Key.data());
  for (size_t i = 0; i < nk; ++i) EncKey_[i] = Load32(k + 4 * i);
  for (size_t i = nk; i < words; ++i) {
    uint32_t t = EncKey_[i - 1];
    if (i % nk == 0)
      t = SubWord((t << 8) | (t >> 24)) ^ (uint32_t(kRoundConstant[i / nk - 1]) << 24);
    else if (nk > 6 && i % nk == 4)
      t = SubWord(t);
    EncKey_[i] = EncKey_[i - nk] ^ t;
  }
  // The equivalent inverse cipher: round keys in reverse order, the inner ones
  // run through the inverse column mixing.
  for (int r = 0; r <= rounds; ++r)
    for (int c = 0; c < 4; ++c) {
      uint32_t w = EncKey_[4 * (rounds - r) + c];
      if (r > 0 && r < rounds)
        w = kDec[0][kSBox[w >> 24]] ^ kDec[1][kSBox[(w >> 16) & 0xff]] ^ kDec[2][kSBox[(w >> 8) & 0xff]] ^
            kDec[3][kSBox[w & 0xff]];
      DecKey_[4 * r + c] = w;
    }
  Rounds_ = rounds;
  return true;
}

void TAES::EncryptBlock(const uint8_t* In, uint8_t* Out) const {
  const uint32_t* rk = EncKey_;
  uint32_t s0 = Load32(In) ^ rk[0], s1 = Load32(In + 4) ^ rk[1];
  uint32_t s2 = Load32(In + 8) ^ rk[2], s3 = Load32(In + 12) ^ rk[3];
  const auto& T = kEnc;
  for (int r = 1; r < Rounds_; ++r) {
    rk += 4;
    uint32_t t0 = T[0][s0 >> 24] ^ T[1][(s1 >> 16) & 0xff] ^ T[2][(s2 >> 8) & 0xff] ^ T[3][s3 & 0xff] ^ rk[0];
    uint32_t t1 = T[0][s1 >> 24] ^ T[1][(s2 >> 16) & 0xff] ^ T[2][(s3 >> 8) & 0xff] ^ T[3][s0 & 0xff] ^ rk[1];
    uint32_t t2 = T[0][s2 >> 24] ^ T[1][(s3 >> 16) & 0xff] ^ T[2][(s0 >> 8) & 0xff] ^ T[3][s1 & 0xff] ^ rk[2];
    uint32_t t3 = T[0][s3 >> 24] ^ T[1][(s0 >> 16) & 0xff] ^ T[2][(s1 >> 8) & 0xff] ^ T[3][s2 & 0xff] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return uint32_t(kSBox[a >> 24]) << 24 | uint32_t(kSBox[(b >> 16) & 0xff]) << 16 |
           uint32_t(kSBox[(c >> 8) & 0xff]) << 8 | kSBox[d & 0xff];
  };
  Store32(Out, last(s0, s1, s2, s3) ^ rk[0]);
  Store32(Out + 4, last(s1, s2, s3, s0) ^ rk[1]);
  Store32(Out + 8, last(s2, s3, s0, s1) ^ rk[2]);
  Store32(Out + 12, last(s3, s0, s1, s2) ^ rk[3]);
}

void TAES::DecryptBlock(const uint8_t* In, uint8_t* Out) const {
  const uint32_t* rk = DecKey_;
  uint32_t s0 = Load32(In) ^ rk[0], s1 = Load32(In + 4) ^ rk[1];
  uint32_t s2 = Load32(In + 8) ^ rk[2], s3 = Load32(In + 12) ^ rk[3];
  const auto& T = kDec;
  for (int r = 1; r < Rounds_; ++r) {
    rk += 4;
    uint32_t t0 = T[0][s0 >> 24] ^ T[1][(s3 >> 16) & 0xff] ^ T[2][(s2 >> 8) & 0xff] ^ T[3][s1 & 0xff] ^ rk[0];
    uint32_t t1 = T[0][s1 >> 24] ^ T[1][(s0 >> 16) & 0xff] ^ T[2][(s3 >> 8) & 0xff] ^ T[3][s2 & 0xff] ^ rk[1];
    uint32_t t2 = T[0][s2 >> 24] ^ T[1][(s1 >> 16) & 0xff] ^ T[2][(s0 >> 8) & 0xff] ^ T[3][s3 & 0xff] ^ rk[2];
    uint32_t t3 = T[0][s3 >> 24] ^ T[1][(s2 >> 16) & 0xff] ^ T[2][(s1 >> 8) & 0xff] ^ T[3][s0 & 0xff] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return uint32_t(kInvSBox[a >> 24]) << 24 | uint32_t(kInvSBox[(b >> 16) & 0xff]) << 16 |
           uint32_t(kInvSBox[(c >> 8) & 0xff]) << 8 | kInvSBox[d & 0xff];
  };
  Store32(Out, last(s0, s3, s2, s1) ^ rk[0]);
  Store32(Out + 4, last(s1, s0, s3, s2) ^ rk[1]);
  Store32(Out + 8, last(s2, s1, s0, s3) ^ rk[2]);
  Store32(Out + 12, last(s3, s2, s1, s0) ^ rk[3]);
}

#ifdef PAGELORE_AES_INSTRUCTIONS
namespace {

bool HasAESInstructions() {
  static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
  return has;
}

__attribute__((target("aes,sse2"))) void EncryptCBCWithInstructions(const uint32_t* EncKey, int Rounds,
                                                                    const uint8_t* IV, uint8_t* Data, size_t Length) {
  // The round keys as the bytes they stand for, which is what the instructions take.
  uint8_t bytes[16 * 15];
  __m128i rk[15];
  for (int r = 0; r <= Rounds; ++r) {
    for (int c = 0; c < 4; ++c) Store32(bytes + 16 * r + 4 * c, EncKey[4 * r + c]);
    rk[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * r));
  }
  __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(IV));
  for (size_t at = 0; at + TAES::kBlockSize <= Length; at += TAES::kBlockSize) {
    __m128i* block = reinterpret_cast<__m128i*>(Data + at);
    __m128i s = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(block), chain), rk[0]);
    for (int r = 1; r < Rounds; ++r) s = _mm_aesenc_si128(s, rk[r]);
    s = _mm_aesenclast_si128(s, rk[Rounds]);
    _mm_storeu_si128(block, s);
    chain = s;
  }
  WipeBytes(bytes, sizeof bytes);
  WipeBytes(rk, sizeof rk);
}

}  // namespace
#endif

void TAES::EncryptCBC(const uint8_t* IV, uint8_t* Data, size_t Length) const {
#ifdef PAGELORE_AES_INSTRUCTIONS
  if (Rounds_ != 0 && HasAESInstructions()) return EncryptCBCWithInstructions(EncKey_, Rounds_, IV, Data, Length);
#endif
  const uint8_t* chain = IV;
  for (size_t at = 0; at + kBlockSize <= Length; at += kBlockSize) {
    uint8_t* block = Data + at;
    for (size_t i = 0; i < kBlockSize; ++i) block[i] ^= chain[i];
    EncryptBlock(block, block);
    chain = block;
  }
}

void TAES::DecryptCBC(const uint8_t* IV, uint8_t* Data, size_t Length) const {
  uint8_t chain[kBlockSize], next[kBlockSize];
  std::memcpy(chain, IV, kBlockSize);
  for (size_t at = 0; at + kBlockSize <= Length; at += kBlockSize) {
    uint8_t* block = Data + at;
    std::memcpy(next, block, kBlockSize);
    DecryptBlock(block, block);
    for (size_t i = 0; i < kBlockSize; ++i) block[i] ^= chain[i];
    std::memcpy(chain, next, kBlockSize);
  }
}

namespace {

std::string RunCBC(std::string_view Key, std::string_view IV, std::string_view Data, bool Encrypt) {
  TAES aes;
  if (IV.size() != TAES::kBlockSize || Data.size() % TAES::kBlockSize != 0 || !aes.SetKey(Key)) return {};
  std::string out(Data);
  uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
  const uint8_t* iv = reinterpret_cast<const uint8_t*>(IV.data());
  if (Encrypt)
    aes.EncryptCBC(iv, p, out.size());
  else
    aes.DecryptCBC(iv, p, out.size());
  return out;
}

}  // namespace

std::string AESEncryptCBC(std::string_view Key, std::string_view IV, std::string_view Data) {
  return RunCBC(Key, IV, Data, true);
}

std::string AESDecryptCBC(std::string_view Key, std::string_view IV, std::string_view Data) {
  return RunCBC(Key, IV, Data, false);
}

}  // namespace pagelore
