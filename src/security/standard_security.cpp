#include "security/standard_security.h"

#include <cstring>
#include <vector>

#include "security/aes.h"
#include "security/md5.h"
#include "security/rc4.h"
#include "security/sha2.h"
#include "security/wipe.h"

namespace pagelore {

namespace {

// Fills short passwords up to 32 bytes.
constexpr uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                  0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                  0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

constexpr size_t kLegacyPasswordMax = 32;
constexpr size_t kAES256PasswordMax = 127;

// Wipes a local buffer when the scope ends, on every path.
struct TWipeOnExit {
  void* Data;
  size_t Length;
  ~TWipeOnExit() { WipeBytes(Data, Length); }
};

struct TStringWipe {
  std::string& Text;
  ~TStringWipe() { WipeString(Text); }
};

bool IsLegacy(int32_t R) {
  return R >= 2 && R <= 4;
}
bool IsAES256Revision(int32_t R) {
  return R == 5 || R == 6;
}

void PadPassword(std::string_view Password, uint8_t Out[32]) {
  size_t used = Password.size() < kLegacyPasswordMax ? Password.size() : kLegacyPasswordMax;
  if (used > 0) std::memcpy(Out, Password.data(), used);
  std::memcpy(Out + used, kPadding, 32 - used);
}

// Whether the legacy derivation runs the 50 extra MD5 passes.
bool StrengthenKey(const TEncryptParams& Params, size_t n) {
  return Params.R >= 3 || n != 5;
}

// n for revisions 2 to 4: never more than one MD5 digest, even when the cipher
// named does not belong to the revision.
size_t LegacyKeyBytes(const TEncryptParams& Params) {
  int n = KeyBytes(Params);
  return n < 16 ? size_t(n) : 16;
}

// File key from a (user) password, revisions 2 to 4.
std::string LegacyFileKey(const TEncryptParams& Params, std::string_view Password, size_t n) {
  uint8_t padded[32];
  TWipeOnExit wipePadded{padded, sizeof padded};
  PadPassword(Password, padded);
  TMD5 md5;
  md5.Update(padded, 32);
  md5.Update(Params.O);
  uint8_t p[4];
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(Params.P) >> (8 * i));
  md5.Update(p, 4);
  md5.Update(Params.FirstID);
  if (!Params.EncryptMetadata) md5.Update("\xFF\xFF\xFF\xFF", 4);
  uint8_t digest[16];
  TWipeOnExit wipeDigest{digest, sizeof digest};
  md5.Final(digest);
  if (StrengthenKey(Params, n))
    for (int i = 0; i < 50; ++i) {
      md5.Update(digest, n);
      md5.Final(digest);
    }
  return std::string(reinterpret_cast<char*>(digest), n);
}

// Whether Key reproduces the stored /U, revisions 2 to 4.
bool LegacyUMatches(const TEncryptParams& Params, std::string_view Key) {
  if (Params.R == 2 && Key.size() == 5) {
    if (Params.U.size() < 32) return false;
    std::string u = RC4(Key, std::string_view(reinterpret_cast<const char*>(kPadding), 32));
    return std::memcmp(u.data(), Params.U.data(), 32) == 0;
  }
  if (Params.U.size() < 16) return false;
  TMD5 md5;
  md5.Update(kPadding, 32);
  md5.Update(Params.FirstID);
  uint8_t u[16];
  md5.Final(u);
  std::string key(Key);
  TStringWipe wipeKey{key};
  for (int pass = 0; pass < 20; ++pass) {
    for (size_t i = 0; i < key.size(); ++i) key[i] = char(uint8_t(Key[i]) ^ pass);
    TRC4(key).Apply(u, 16);
  }
  return std::memcmp(u, Params.U.data(), 16) == 0;
}

bool LegacyCheckUser(const TEncryptParams& Params, std::string_view Password, std::string& FileKey) {
  size_t n = LegacyKeyBytes(Params);
  std::string key = LegacyFileKey(Params, Password, n);
  if (!LegacyUMatches(Params, key)) {
    WipeString(key);
    return false;
  }
  FileKey = std::move(key);
  return true;
}

// The owner key: MD5 of the padded password, strengthened by 50 more passes.
// The published algorithm hashes the whole digest in each pass; several
// writers hash only its first n bytes, which differs when n < 16 (WholeDigest
// false), so both are tried.
std::string LegacyOwnerKey(const TEncryptParams& Params, std::string_view Password, size_t n, bool WholeDigest) {
  uint8_t padded[32], digest[16];
  TWipeOnExit wipePadded{padded, sizeof padded}, wipeDigest{digest, sizeof digest};
  PadPassword(Password, padded);
  TMD5 md5;
  md5.Update(padded, 32);
  md5.Final(digest);
  if (StrengthenKey(Params, n))
    for (int i = 0; i < 50; ++i) {
      md5.Update(digest, WholeDigest ? 16 : n);
      md5.Final(digest);
    }
  return std::string(reinterpret_cast<char*>(digest), n);
}

// Recovers the user password from /O with the owner key and checks it.
bool LegacyOwnerKeyOpens(const TEncryptParams& Params, std::string& OwnerKey, std::string& FileKey) {
  TStringWipe wipeOwnerKey{OwnerKey};
  std::string user = Params.O, key = OwnerKey;
  TStringWipe wipeUser{user}, wipeKey{key};
  uint8_t* data = reinterpret_cast<uint8_t*>(user.data());
  if (Params.R == 2) {
    TRC4(OwnerKey).Apply(data, user.size());
  } else {
    for (int pass = 19; pass >= 0; --pass) {
      for (size_t i = 0; i < key.size(); ++i) key[i] = char(uint8_t(OwnerKey[i]) ^ pass);
      TRC4(key).Apply(data, user.size());
    }
  }
  return LegacyCheckUser(Params, user, FileKey);
}

bool LegacyCheckOwner(const TEncryptParams& Params, std::string_view Password, std::string& FileKey) {
  size_t n = LegacyKeyBytes(Params);
  std::string ownerKey = LegacyOwnerKey(Params, Password, n, true);
  if (LegacyOwnerKeyOpens(Params, ownerKey, FileKey)) return true;
  if (!StrengthenKey(Params, n) || n >= 16) return false;
  ownerKey = LegacyOwnerKey(Params, Password, n, false);
  return LegacyOwnerKeyOpens(Params, ownerKey, FileKey);
}

// The revision 5 and 6 password hash: SHA-256 of Password + Salt + Extra, and
// for revision 6 the rounds of AES-128 encryption and SHA-2 hashing that follow.
void HashAES256(int32_t R, std::string_view Password, std::string_view Salt, std::string_view Extra, uint8_t Out[32]) {
  uint8_t k[64];
  TWipeOnExit wipeK{k, sizeof k};
  TSHA256 sha256;
  sha256.Update(Password);
  sha256.Update(Salt);
  sha256.Update(Extra);
  sha256.Final(k);
  if (R == 6) {
    size_t kLength = 32;
    TSHA512 sha384(true), sha512;
    TAES aes;
    // One buffer for the largest round (a 64-byte K), reused by every round.
    std::vector<uint8_t> buffer(64 * (Password.size() + 64 + Extra.size()));
    // A round ends the loop only when E's last byte is at most round - 32, so
    // the loop cannot pass round 287.
    for (int round = 1;; ++round) {
      size_t unit = Password.size() + kLength + Extra.size();
      uint8_t* p = buffer.data();
      for (int copy = 0; copy < 64; ++copy) {
        // Empty views may have a null data pointer, which memcpy must not see.
        if (!Password.empty()) std::memcpy(p, Password.data(), Password.size());
        p += Password.size();
        std::memcpy(p, k, kLength);
        p += kLength;
        if (!Extra.empty()) std::memcpy(p, Extra.data(), Extra.size());
        p += Extra.size();
      }
      size_t total = unit * 64;  // a multiple of 16: whole AES blocks
      aes.SetKey(std::string_view(reinterpret_cast<char*>(k), 16));
      aes.EncryptCBC(k + 16, buffer.data(), total);
      // The first 16 bytes as a big-endian number modulo 3 equal their sum modulo 3.
      unsigned sum = 0;
      for (int i = 0; i < 16; ++i) sum += buffer[size_t(i)];
      switch (sum % 3) {
        case 0:
          sha256.Update(buffer.data(), total);
          sha256.Final(k);
          kLength = 32;
          break;
        case 1:
          sha384.Update(buffer.data(), total);
          sha384.Final(k);
          kLength = 48;
          break;
        default:
          sha512.Update(buffer.data(), total);
          sha512.Final(k);
          kLength = 64;
          break;
      }
      int last = buffer[total - 1];
      if (round >= 64 && last <= round - 32) break;
    }
    WipeBytes(buffer.data(), buffer.size());
  }
  std::memcpy(Out, k, 32);
}

// Exactly Length bytes of Text from Offset, zeros where Text is too short.
std::string ZeroFilled(std::string_view Text, size_t Offset, size_t Length) {
  std::string out(Length, '\0');
  if (Offset < Text.size()) {
    size_t have = Text.size() - Offset < Length ? Text.size() - Offset : Length;
    std::memcpy(out.data(), Text.data() + Offset, have);
  }
  return out;
}

// Revisions 5 and 6. Owner checks hash the first 48 bytes of /U along with the
// password and take their salts and encrypted key from /O and /OE.
bool CheckAES256(const TEncryptParams& Params, std::string_view Password, bool Owner, std::string& FileKey) {
  if (Password.size() > kAES256PasswordMax) Password = Password.substr(0, kAES256PasswordMax);
  std::string_view stored = Owner ? Params.O : Params.U;
  std::string u48 = ZeroFilled(Params.U, 0, 48);
  std::string_view extra = Owner ? std::string_view(u48) : std::string_view();
  uint8_t hash[32];
  TWipeOnExit wipeHash{hash, sizeof hash};
  HashAES256(Params.R, Password, ZeroFilled(stored, 32, 8), extra, hash);
  if (std::memcmp(hash, ZeroFilled(stored, 0, 32).data(), 32) != 0) return false;
  HashAES256(Params.R, Password, ZeroFilled(stored, 40, 8), extra, hash);
  // A damaged /UE or /OE gives a wrong key rather than no key: only the first
  // 32 bytes are used, zeros standing in for missing ones.
  std::string encrypted = ZeroFilled(Owner ? Params.OE : Params.UE, 0, 32);
  FileKey = encrypted;
  TAES aes;
  aes.SetKey(std::string_view(reinterpret_cast<char*>(hash), 32));
  const uint8_t zeroIV[16] = {};
  aes.DecryptCBC(zeroIV, reinterpret_cast<uint8_t*>(FileKey.data()), FileKey.size());
  return true;
}

}  // namespace

int KeyBytes(const TEncryptParams& Params) {
  if (Params.Cipher == TCipher::AES256) return 32;
  if (Params.Cipher == TCipher::AES128) return 16;
  if (Params.KeyLength == 40) return 5;
  if (Params.KeyLength > 40 && Params.KeyLength < 128) return Params.KeyLength / 8;
  return 16;
}

bool CheckUserPassword(const TEncryptParams& Params, std::string_view Password, std::string& FileKey) {
  WipeString(FileKey);
  if (IsLegacy(Params.R)) return LegacyCheckUser(Params, Password, FileKey);
  if (IsAES256Revision(Params.R)) return CheckAES256(Params, Password, false, FileKey);
  return false;
}

bool CheckOwnerPassword(const TEncryptParams& Params, std::string_view Password, std::string& FileKey) {
  WipeString(FileKey);
  if (IsLegacy(Params.R)) return LegacyCheckOwner(Params, Password, FileKey);
  if (IsAES256Revision(Params.R)) return CheckAES256(Params, Password, true, FileKey);
  return false;
}

bool PermsPermissions(const TEncryptParams& Params, std::string_view FileKey, int32_t& P) {
  if (!IsAES256Revision(Params.R) || Params.Perms.size() < 16) return false;
  TAES aes;
  if (!aes.SetKey(FileKey)) return false;
  std::string perms = Params.Perms.substr(0, Params.Perms.size() / 16 * 16);
  const uint8_t zeroIV[16] = {};
  aes.DecryptCBC(zeroIV, reinterpret_cast<uint8_t*>(perms.data()), perms.size());
  bool marked = perms.find("adb") == 9;
  if (marked) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(perms[size_t(i)]);
    P = int32_t(v);
  }
  WipeString(perms);
  return marked;
}

std::string ObjectKey(const TEncryptParams& Params, std::string_view FileKey, int32_t ObjNum, int32_t GenNum) {
  if (Params.Cipher == TCipher::None || FileKey.empty()) return {};
  if (Params.Cipher == TCipher::AES256) return std::string(FileKey);
  // The three low bytes of the number and two of the generation, low first.
  const uint8_t number[5] = {uint8_t(ObjNum), uint8_t(ObjNum >> 8), uint8_t(ObjNum >> 16), uint8_t(GenNum),
                             uint8_t(GenNum >> 8)};
  TMD5 md5;
  md5.Update(FileKey);
  md5.Update(number, 5);
  if (Params.Cipher == TCipher::AES128) md5.Update("sAlT", 4);
  std::string digest = md5.Final();
  size_t length = FileKey.size() + 5 < 16 ? FileKey.size() + 5 : 16;
  digest.resize(length);
  return digest;
}

std::string DecryptBytes(TCipher Cipher, std::string_view Key, std::string_view Bytes) {
  switch (Cipher) {
    case TCipher::None: return std::string(Bytes);
    case TCipher::RC4: return RC4(Key, Bytes);
    case TCipher::AES128:
    case TCipher::AES256: break;
  }
  // The IV, then at least one whole block; anything else cannot be decrypted.
  if (Bytes.size() < 32 || Bytes.size() % 16 != 0) return {};
  TAES aes;
  if (!aes.SetKey(Key)) return {};
  std::string out(Bytes.substr(16));
  aes.DecryptCBC(reinterpret_cast<const uint8_t*>(Bytes.data()), reinterpret_cast<uint8_t*>(out.data()), out.size());
  size_t pad = uint8_t(out.back());
  if (pad < 1 || pad > 16) return {};
  for (size_t i = out.size() - pad; i < out.size(); ++i)
    if (uint8_t(out[i]) != pad) return {};
  out.resize(out.size() - pad);
  return out;
}

}  // namespace pagelore
