// MD5 message digest (RFC 1321): one-shot and incremental.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore {

// Incremental form, for digests taken over several pieces without joining them.
class TMD5 {
 public:
  TMD5() { Reset(); }
  ~TMD5();
  TMD5(const TMD5&) = delete;
  TMD5& operator=(const TMD5&) = delete;

  void Reset();
  void Update(const void* Data, size_t Length);
  void Update(std::string_view Bytes) { Update(Bytes.data(), Bytes.size()); }
  // Writes the 16-byte digest and leaves the object reset for a new message.
  void Final(uint8_t Digest[16]);
  std::string Final();

 private:
  void Block(const uint8_t* Data);

  uint32_t State_[4];
  uint64_t Length_;  // bytes hashed so far
  uint8_t Buffer_[64];
  size_t Buffered_;
};

// The 16-byte digest of Bytes.
std::string MD5(std::string_view Bytes);

}  // namespace pagelore
