#include "security/aes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/security/hex.h"

namespace pagelore {
namespace {

using testing::Hex;
using testing::Unhex;

// FIPS 197 Appendix C: one block under 128-, 192- and 256-bit keys.
TEST(AES, FIPS197Blocks) {
  struct {
    const char* key;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
  };
  const std::string plain = Unhex("00112233445566778899aabbccddeeff");
  for (auto& c : cases) {
    TAES aes;
    ASSERT_TRUE(aes.SetKey(Unhex(c.key)));
    uint8_t block[16];
    aes.EncryptBlock(reinterpret_cast<const uint8_t*>(plain.data()), block);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(block), 16)), c.cipher) << c.key;
    aes.DecryptBlock(block, block);  // in place
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 16), plain) << c.key;
  }
}

// NIST SP 800-38A F.2.1 to F.2.6: CBC over four blocks.
TEST(AES, SP800_38A_CBC) {
  const std::string iv = Unhex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = Unhex(
      "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
  struct {
    const char* key;
    const char* cipher;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (auto& c : cases) {
    std::string key = Unhex(c.key);
    EXPECT_EQ(AESDecryptCBC(key, iv, Unhex(c.cipher)), plain) << c.key;
    EXPECT_EQ(Hex(AESEncryptCBC(key, iv, plain)), Hex(Unhex(c.cipher))) << c.key;
  }
}

TEST(AES, RefusesBadKeysIVsAndPartialBlocks) {
  const std::string key(16, 'k'), iv(16, 'i'), data(32, 'd');
  EXPECT_EQ(AESDecryptCBC(std::string(15, 'k'), iv, data), "");
  EXPECT_EQ(AESDecryptCBC(std::string(20, 'k'), iv, data), "");
  EXPECT_EQ(AESDecryptCBC("", iv, data), "");
  EXPECT_EQ(AESDecryptCBC(key, std::string(8, 'i'), data), "");
  EXPECT_EQ(AESDecryptCBC(key, iv, data.substr(0, 31)), "");
  EXPECT_EQ(AESEncryptCBC(key, iv, data.substr(0, 17)), "");
  EXPECT_EQ(AESDecryptCBC(key, iv, ""), "");
  TAES aes;
  EXPECT_FALSE(aes.SetKey(std::string(33, 'k')));
  EXPECT_FALSE(aes.Ready());
}

// A chain encrypted at once (through the processor's instructions where it
// has them) is the chain of single blocks, for every key size and length.
TEST(AES, CBCChainsAreTheirBlocksChained) {
  std::mt19937 rng(197);
  auto bytes = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  };
  for (size_t keySize : {16, 24, 32}) {
    for (size_t blocks : {0, 1, 2, 7, 64}) {
      const std::string key = bytes(keySize), iv = bytes(16), plain = bytes(16 * blocks);
      TAES aes;
      ASSERT_TRUE(aes.SetKey(key));
      std::string chained = plain;
      uint8_t* p = reinterpret_cast<uint8_t*>(chained.data());
      const uint8_t* prev = reinterpret_cast<const uint8_t*>(iv.data());
      for (size_t b = 0; b < blocks; ++b) {
        for (size_t i = 0; i < 16; ++i) p[16 * b + i] ^= prev[i];
        aes.EncryptBlock(p + 16 * b, p + 16 * b);
        prev = p + 16 * b;
      }
      const std::string once = AESEncryptCBC(key, iv, plain);
      EXPECT_EQ(Hex(once), Hex(chained)) << keySize << " bytes of key, " << blocks << " blocks";
      EXPECT_EQ(AESDecryptCBC(key, iv, once), plain) << keySize << " bytes of key, " << blocks << " blocks";
    }
  }
}

}  // namespace
}  // namespace pagelore
