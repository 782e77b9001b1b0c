#include "security/sha2.h"

#include <gtest/gtest.h>

#include "tests/security/hex.h"

namespace pagelore {
namespace {

using testing::Hex;

const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string k896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

struct TVector {
  std::string message;
  const char* sha256;
  const char* sha384;
  const char* sha512;
};

// The FIPS 180-4 example messages, the empty message and one million 'a'.
const TVector kVectors[] = {
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2"
     "a9ac94fa54ca49f"},
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a"
     "538327af927da3e"},
    {k448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
     "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b",
     "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd7035"
     "4ec631238ca3445"},
    {k896, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039",
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545"
     "e96e55b874be909"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4"
     "eadb217ad8cc09b"},
};

TEST(SHA2, PublishedVectors) {
  for (auto& v : kVectors) {
    SCOPED_TRACE(v.message.size());
    EXPECT_EQ(Hex(SHA256(v.message)), v.sha256);
    EXPECT_EQ(Hex(SHA384(v.message)), v.sha384);
    EXPECT_EQ(Hex(SHA512(v.message)), v.sha512);
  }
}

// Pieces across the block and padding boundaries of both block sizes.
TEST(SHA2, IncrementalMatchesOneShot) {
  std::string message;
  for (int i = 0; i < 400; ++i) message.push_back(char(i * 13 + 1));
  for (size_t length : {0, 55, 56, 64, 111, 112, 128, 240, 400}) {
    std::string_view whole(message.data(), length);
    for (size_t piece : {1, 17, 64, 129}) {
      TSHA256 h256;
      TSHA512 h384(true), h512;
      for (size_t at = 0; at < length; at += piece) {
        h256.Update(whole.substr(at, piece));
        h384.Update(whole.substr(at, piece));
        h512.Update(whole.substr(at, piece));
      }
      uint8_t d256[32], d384[48], d512[64];
      h256.Final(d256);
      h384.Final(d384);
      h512.Final(d512);
      SCOPED_TRACE(std::to_string(length) + " bytes in pieces of " + std::to_string(piece));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(d256), 32), SHA256(whole));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(d384), 48), SHA384(whole));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(d512), 64), SHA512(whole));
    }
  }
}

}  // namespace
}  // namespace pagelore
