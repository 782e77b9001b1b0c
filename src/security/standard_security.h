// Placeholder until the security handler lands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore {

enum class TCipher { None, RC4, AES128, AES256 };

struct TEncryptParams {
  int32_t V = 0, R = 0, KeyLength = 0;
  std::string O, U, OE, UE, Perms;
  int32_t P = 0;
  bool EncryptMetadata = true;
  TCipher Cipher = TCipher::None;
  std::string FirstID;
};

}  // namespace pagelore
