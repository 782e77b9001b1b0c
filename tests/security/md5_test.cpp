#include "security/md5.h"

#include <gtest/gtest.h>

#include "tests/security/hex.h"

namespace pagelore {
namespace {

using testing::Hex;

TEST(MD5, RFC1321Suite) {
  struct {
    const char* message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (auto& c : cases) EXPECT_EQ(Hex(MD5(c.message)), c.digest) << '"' << c.message << '"';
}

// Pieces that straddle the 64-byte block and the 56-byte padding boundary must
// give the digest of the joined message, and Final must leave a fresh state.
TEST(MD5, IncrementalMatchesOneShot) {
  std::string message;
  for (int i = 0; i < 300; ++i) message.push_back(char(i * 7 + 3));
  for (size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 300}) {
    std::string_view whole(message.data(), length);
    for (size_t piece : {1, 5, 31, 64, 100}) {
      TMD5 md5;
      for (size_t at = 0; at < length; at += piece) md5.Update(whole.substr(at, piece));
      EXPECT_EQ(md5.Final(), MD5(whole)) << length << " in pieces of " << piece;
    }
  }
  TMD5 md5;
  md5.Update("junk");
  md5.Final();
  md5.Update("abc");
  EXPECT_EQ(Hex(md5.Final()), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace pagelore
