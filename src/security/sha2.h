// SHA-256, SHA-384 and SHA-512 (FIPS 180-4): one-shot and incremental.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore {

class TSHA256 {
 public:
  static constexpr size_t kDigestSize = 32;
  TSHA256() { Reset(); }
  ~TSHA256();
  TSHA256(const TSHA256&) = delete;
  TSHA256& operator=(const TSHA256&) = delete;

  void Reset();
  void Update(const void* Data, size_t Length);
  void Update(std::string_view Bytes) { Update(Bytes.data(), Bytes.size()); }
  // Writes kDigestSize bytes and leaves the object reset.
  void Final(uint8_t* Digest);

 private:
  void Block(const uint8_t* Data);

  uint32_t State_[8];
  uint64_t Length_;
  uint8_t Buffer_[64];
  size_t Buffered_;
};

// SHA-512, and SHA-384 (other initial values, digest cut to 48 bytes).
class TSHA512 {
 public:
  explicit TSHA512(bool SHA384 = false) : SHA384_(SHA384) { Reset(); }
  ~TSHA512();
  TSHA512(const TSHA512&) = delete;
  TSHA512& operator=(const TSHA512&) = delete;

  size_t DigestSize() const { return SHA384_ ? 48 : 64; }
  void Reset();
  void Update(const void* Data, size_t Length);
  void Update(std::string_view Bytes) { Update(Bytes.data(), Bytes.size()); }
  // Writes DigestSize() bytes and leaves the object reset.
  void Final(uint8_t* Digest);

 private:
  void Block(const uint8_t* Data);

  bool SHA384_;
  uint64_t State_[8];
  uint64_t Length_;  // bytes; messages here stay far below 2^61 bytes
  uint8_t Buffer_[128];
  size_t Buffered_;
};

// Digests of Bytes: 32, 48 and 64 bytes.
std::string SHA256(std::string_view Bytes);
std::string SHA384(std::string_view Bytes);
std::string SHA512(std::string_view Bytes);

}  // namespace pagelore
