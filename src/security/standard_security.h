// The standard security handler's byte-level work: file keys from passwords
// (revisions 2 to 6), object keys, and decryption of strings and streams.
// Pure functions over the values of the encryption dictionary; reading that
// dictionary, the trailer's /ID and the choice of objects is the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore {

enum class TCipher : uint8_t { None, RC4, AES128, AES256 };

struct TEncryptParams {
  int32_t V = 0;
  int32_t R = 0;
  int32_t KeyLength = 0;  // bits
  std::string O, U, OE, UE, Perms;
  int32_t P = 0;
  bool EncryptMetadata = true;
  TCipher Cipher = TCipher::None;
  // Crypt filters (/V 4 and 5) may leave strings or streams unencrypted (/Identity).
  bool ClearStrings = false;
  bool ClearStreams = false;
  std::string FirstID;  // first string of the trailer's /ID
};

// The file key length n in bytes: from KeyLength for RC4, 16 for AES-128, 32 for AES-256.
int KeyBytes(const TEncryptParams& Params);

// The two password tries. Password is bytes in the single-byte code page, or
// UTF-8 for revisions 5 and 6; only its first 32 (R 2 to 4) or 127 (R 5, 6)
// bytes count. On success FileKey receives the file key; on failure it is
// emptied. Revisions other than 2 to 6 never accept.
bool CheckUserPassword(const TEncryptParams& Params, std::string_view Password, std::string& FileKey);
bool CheckOwnerPassword(const TEncryptParams& Params, std::string_view Password, std::string& FileKey);

// Revisions 5 and 6, after a check succeeded: the permission bits kept in /Perms.
// True (and P set) when /Perms decrypts to a block with "adb" first found at byte 9.
bool PermsPermissions(const TEncryptParams& Params, std::string_view FileKey, int32_t& P);

// The key for the strings and stream of one object; empty when there is no
// cipher or no file key.
std::string ObjectKey(const TEncryptParams& Params, std::string_view FileKey, int32_t ObjNum, int32_t GenNum);

// RC4 keeps the length. AES takes a 16-byte IV first and needs whole blocks
// and a well-formed padding after it; otherwise the result is empty.
std::string DecryptBytes(TCipher Cipher, std::string_view Key, std::string_view Bytes);

}  // namespace pagelore
