#include "filters/ascii_hex.h"

#include <gtest/gtest.h>

#include <string>

#include "structure/parser.h"

namespace pagelore {
namespace {

TEST(ASCIIHex, Tokens) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"<48656C6C6F>", "Hello"},
      {"<48 65\n6c 6C\t6f>", "Hello"},
      {"<4E 6F7>", "\x4E\x6F\x70"},
      {"<4G41>", std::string("\0\x41", 2)},  // a letter beyond F spoils its pair
      {"<4-1>", "\x41"},                     // other bytes vanish
      {"<>", ""},
      {"<7>", "\x70"},
      {"<Z>", std::string(1, '\0')},
      {"48656C>", ""},
      {"<48656C", ""},
      {"<", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHexString(c.in), c.out) << c.in;
}

TEST(ASCIIHex, FilterData) {
  // Filter data has no opening bracket; its closing one is just a stray byte.
  EXPECT_EQ(DecodeASCIIHex("48656C6C6F>"), "Hello");
  EXPECT_EQ(DecodeASCIIHex("48656C6C6F\n"), "Hello");
  EXPECT_EQ(DecodeASCIIHex("48656C6C6F", 3), "Hel");
  EXPECT_EQ(DecodeASCIIHex("4", 0), "");
}

}  // namespace
}  // namespace pagelore
