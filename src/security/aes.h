// The AES block cipher (FIPS 197) and its CBC mode without padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore {

class TAES {
 public:
  static constexpr size_t kBlockSize = 16;

  TAES() = default;
  ~TAES();
  TAES(const TAES&) = delete;
  TAES& operator=(const TAES&) = delete;

  // A key of 16, 24 or 32 bytes; false for any other length (the cipher is then unusable).
  bool SetKey(std::string_view Key);
  bool Ready() const { return Rounds_ != 0; }

  // One block; In and Out may be the same buffer.
  void EncryptBlock(const uint8_t* In, uint8_t* Out) const;
  void DecryptBlock(const uint8_t* In, uint8_t* Out) const;

  // CBC over whole blocks, in place; Length must be a multiple of 16.
  void EncryptCBC(const uint8_t* IV, uint8_t* Data, size_t Length) const;
  void DecryptCBC(const uint8_t* IV, uint8_t* Data, size_t Length) const;

 private:
  uint32_t EncKey_[60] = {};
  uint32_t DecKey_[60] = {};
  int Rounds_ = 0;
};

// CBC without padding. IV must be 16 bytes and Data whole blocks; on a bad key,
// IV or length the result is empty.
std::string AESEncryptCBC(std::string_view Key, std::string_view IV, std::string_view Data);
std::string AESDecryptCBC(std::string_view Key, std::string_view IV, std::string_view Data);

}  // namespace pagelore
