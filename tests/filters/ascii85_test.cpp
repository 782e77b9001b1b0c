#include "filters/ascii85.h"

#include <gtest/gtest.h>

#include <string>

namespace pagelore {
namespace {

TEST(ASCII85, Groups) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"87cURD]i,\"Ebo80~>", "Hello World!"},
      {"87cURD]i,\"Ebo80", ""},                         // no end marker
      {"87cURD]i,\"Ebo80~", ""},                        // half a marker
      {" 87cUR\nD]i,\r\"E\tbo80 ~> ", "Hello World!"},  // whitespace anywhere
      {"87cURD]i,\"Ebo80~ >", "Hello World!"},          // the kept text still ends with ~>
      {"<~87cURD]i,\"Ebo80~>", "Hello World!"},         // a PostScript-style opening "<~" is no data
      {" \n<~87cURD]i,\"Ebo80~>", "Hello World!"},
      {"87cURD]i,\"Ebo80~>garbage", "Hello World!"},    // text after the last marker
      {"87cURD]i,\"Ebo8~>", "Hello World"},             // a final group of n gives n - 1 bytes
      {"87cURD]i,\"Eb~>", "Hello Wor"},
      {"87cURD]i,\"E~>", "Hello Wo"},
      {"87cURD]i,~>", "Hello W"},  // a single leftover character is dropped
      {"z~>", std::string(4, '\0')},
      {"zz!!~>", std::string(9, '\0')},
      {"!z!!!!~>", std::string(8, '\0')},  // z counts as five '!' wherever it falls
      {"s8W-!~>", "\xff\xff\xff\xff"},
      {"s8W-\"~>", std::string(4, '\0')},  // above 2^32 - 1
      {"uuuuu~>", std::string(4, '\0')},
      {"s8W-~>", std::string(3, '\0')},  // a final group reaching 2^32 - 1 gives 0
      {"s8W,~>", "\xff\xff\xff"},
      {"~>", ""},
      {"", ""},
      {"ab~cd~>", "\xc9\x8c\x9dO"},                     // a lone ~ is a digit
      {"87cU~>RD]i,\"Ebo80~>", "Hel\x98\\\n#i\"G oH"},  // only the last marker ends the data
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeASCII85(c.in), c.out) << c.in;
}

TEST(ASCII85, OutputLimit) {
  std::string z(1000, 'z');
  z += "~>";
  EXPECT_EQ(DecodeASCII85(z).size(), 4000u);
  EXPECT_EQ(DecodeASCII85(z, 10), std::string(10, '\0'));
  EXPECT_EQ(DecodeASCII85("87cURD]i,\"Ebo80~>", 5), "Hello");
  EXPECT_EQ(DecodeASCII85("87cURD]i,\"Ebo80~>", 0), "");
}

}  // namespace
}  // namespace pagelore
