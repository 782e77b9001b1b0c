#include "security/rc4.h"

#include <gtest/gtest.h>

#include "tests/security/hex.h"

namespace pagelore {
namespace {

using testing::Hex;
using testing::Unhex;

// RFC 6229, section 2: key stream bytes at a few of its offsets, for keys of
// 40, 56, 64, 128 and 256 bits (the key stream is RC4 of zero bytes).
TEST(RC4, RFC6229KeyStream) {
  struct {
    const char* key;
    size_t offset;
    const char* stream;
  } cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"0102030405", 1520, "3294f744d8f9790507e70f62e5bbceea"},
      {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
      {"01020304050607", 0, "293f02d47f37c9b633f2af5285feb46b"},
      {"01020304050607", 4080, "f3172ceffc3b3d997c85ccd5af1a950c"},
      {"0102030405060708", 0, "97ab8a1bf0afb96132f2f67258da15a8"},
      {"0102030405060708", 3072, "bc7683205d4f443dc1f29dda3315c87b"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 2048, "8a44126411eaa78bd51e8d87a8879bf5"},
      {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 0, "eaa6bd25880bf93d3f5d1e4ca2611d91"},
      {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 4096, "f3e4c0a2e02d1d01f7f0a74618af2b48"},
  };
  for (auto& c : cases) {
    std::string stream = RC4(Unhex(c.key), std::string(c.offset + 16, '\0'));
    EXPECT_EQ(Hex(stream.substr(c.offset)), c.stream) << c.key << " at " << c.offset;
  }
}

// The key stream continues across calls, so data may be fed in pieces.
TEST(RC4, PiecesContinueTheKeyStream) {
  std::string key = Unhex("0102030405");
  std::string data(300, 'x');
  std::string whole = RC4(key, data);
  TRC4 rc4(key);
  std::string pieces = data;
  auto* p = reinterpret_cast<uint8_t*>(pieces.data());
  rc4.Apply(p, 7);
  rc4.Apply(p + 7, 250);
  rc4.Apply(p + 257, 43);
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(RC4(key, whole), data);
}

TEST(RC4, EmptyKeyLeavesDataAlone) {
  EXPECT_EQ(RC4("", "plain"), "plain");
}

}  // namespace
}  // namespace pagelore
