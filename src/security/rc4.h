// The RC4 stream cipher (encryption and decryption are the same operation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore {

class TRC4 {
 public:
  // Only the first 256 key bytes take part; an empty key leaves data as it is.
  explicit TRC4(std::string_view Key);
  ~TRC4();
  TRC4(const TRC4&) = delete;
  TRC4& operator=(const TRC4&) = delete;

  // XORs the next Length bytes of the key stream into Data.
  void Apply(uint8_t* Data, size_t Length);

 private:
  uint8_t S_[256];
  uint8_t I_ = 0, J_ = 0;
  bool Active_;
};

// Bytes run through RC4 under Key: the result has the same length.
std::string RC4(std::string_view Key, std::string_view Bytes);

}  // namespace pagelore
