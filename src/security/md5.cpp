#include "security/md5.h"

#include <cstring>

#include "security/wipe.h"

namespace pagelore {

namespace {

// Per-step shift amounts and the sine-derived constants of the four rounds.
constexpr uint8_t kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                                14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                                4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline uint32_t RotL(uint32_t x, unsigned n) {
  return (x << n) | (x >> (32 - n));
}

}  // namespace

TMD5::~TMD5() {
  WipeBytes(State_, sizeof State_);
  WipeBytes(Buffer_, sizeof Buffer_);
}

void TMD5::Reset() {
  State_[0] = 0x67452301;
  State_[1] = 0xefcdab89;
  State_[2] = 0x98badcfe;
  State_[3] = 0x10325476;
  Length_ = 0;
  Buffered_ = 0;
}

void TMD5::Block(const uint8_t* Data) {
  uint32_t w[16];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(Data[4 * i]) | uint32_t(Data[4 * i + 1]) << 8 | uint32_t(Data[4 * i + 2]) << 16 |
           uint32_t(Data[4 * i + 3]) << 24;
  uint32_t a = State_[0], b = State_[1], c = State_[2], d = State_[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    uint32_t t = d;
    d = c;
    c = b;
    b = b + RotL(a + f + kSine[i] + w[g], kShift[i]);
    a = t;
  }
  State_[0] += a;
  State_[1] += b;
  State_[2] += c;
  State_[3] += d;
}

void TMD5::Update(const void* Data, size_t Length) {
  if (Length == 0) return;  // Data may be null then
  const uint8_t* p = static_cast<const uint8_t*>(Data);
  Length_ += Length;
  if (Buffered_ > 0) {
    size_t take = 64 - Buffered_ < Length ? 64 - Buffered_ : Length;
    std::memcpy(Buffer_ + Buffered_, p, take);
    Buffered_ += take;
    p += take;
    Length -= take;
    if (Buffered_ < 64) return;
    Block(Buffer_);
    Buffered_ = 0;
  }
  for (; Length >= 64; p += 64, Length -= 64) Block(p);
  if (Length > 0) {
    std::memcpy(Buffer_, p, Length);
    Buffered_ = Length;
  }
}

void TMD5::Final(uint8_t Digest[16]) {
  uint64_t bits = Length_ * 8;
  static const uint8_t kPad[64] = {0x80};
  size_t padLength = Buffered_ < 56 ? 56 - Buffered_ : 120 - Buffered_;
  Update(kPad, padLength);
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = uint8_t(bits >> (8 * i));
  Update(tail, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) Digest[4 * i + j] = uint8_t(State_[i] >> (8 * j));
  Reset();
}

std::string TMD5::Final() {
  std::string digest(16, '\0');
  Final(reinterpret_cast<uint8_t*>(digest.data()));
  return digest;
}

std::string MD5(std::string_view Bytes) {
  TMD5 md5;
  md5.Update(Bytes);
  return md5.Final();
}

}  // namespace pagelore
