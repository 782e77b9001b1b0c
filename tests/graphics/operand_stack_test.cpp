// Content operands: a token read as a number in one pass gives exactly what
// the general number reader gives, to the bit (the sign of zero included).
#include "graphics/operand_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace pagelore {
namespace {

uint64_t Bits(double V) {
  uint64_t b;
  std::memcpy(&b, &V, sizeof b);
  return b;
}

TEST(ContentOperands, NumbersReadAsTheGeneralReaderReadsThem) {
  const char* tokens[] = {"0",
                          "7",
                          "-7",
                          "-0",
                          "0.0",
                          "-0.0",
                          "-.0",
                          ".",
                          "-.",
                          "-",
                          "",
                          "5.",
                          "-5.",
                          ".5",
                          "-.5",
                          "007.0700",
                          "12.25",
                          "-612.3456",
                          "0.1",
                          "0.3",
                          "123456789012345678",
                          "-123456789012345678",
                          "1234567890123456789",     // 19 digits: past the one-pass reader
                          "99999999999999999999",    // past int64: 0
                          "99999999999999999999.5",  // a whole part past int64 reads as 0 before its fraction
                          "1.123456789",
                          "1.1234567891",
                          "1.12345678999999",
                          "-3.000000000001",
                          "1.5x",
                          "1..5",
                          "1.5.",
                          "--1",
                          "1-2",
                          "+5",
                          "+.5",
                          "1e5",
                          " 12",
                          "12 ",
                          "/Name",
                          "(text)",
                          "0x10",
                          "4294967296.25"};
  for (const char* t : tokens) EXPECT_EQ(Bits(ContentNumber(t)), Bits(ParseRealToken(t))) << '"' << t << '"';
  // Random tokens over the characters numbers are made of, and a few they are not.
  std::mt19937 rng(27);
  const std::string alphabet = "0123456789012345678901234567890123456789..--+e ";
  std::uniform_int_distribution<size_t> length(0, 24), pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> digits(0, 22), coin(0, 3);
  for (int i = 0; i < 200000; ++i) {
    std::string t;
    if (i % 2) {
      for (size_t n = length(rng); n > 0; --n) t += alphabet[pick(rng)];
    } else {
      // A well-formed number: sign, whole digits, point, fraction digits.
      if (coin(rng) == 0) t += '-';
      for (int n = digits(rng); n > 0; --n) t += alphabet[pick(rng) % 10];
      if (coin(rng) != 0) t += '.';
      for (int n = digits(rng) / 2; n > 0; --n) t += alphabet[pick(rng) % 10];
    }
    ASSERT_EQ(Bits(ContentNumber(t)), Bits(ParseRealToken(t))) << '"' << t << '"';
  }
}

TEST(ContentOperands, PopsFromTheTop) {
  TContentOperands ops;
  for (const char* t : {"1", "2.5", "/F1", "-3"}) ops.Push(t);
  EXPECT_EQ(ops.PopNumber(), -3);
  EXPECT_EQ(ops.PopString(), "/F1");
  EXPECT_EQ(ops.Top(5).size(), 2u);
  ops.Pop(1);
  EXPECT_EQ(ops.PopNumber(), 1);
  // An empty stack gives 0 and "".
  EXPECT_EQ(ops.PopNumber(), 0);
  EXPECT_EQ(ops.PopString(), "");
  ops.Pop(3);
  EXPECT_EQ(ops.Size(), 0u);
}

}  // namespace
}  // namespace pagelore
