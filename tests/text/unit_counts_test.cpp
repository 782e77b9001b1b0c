// Mode 0's counts over shown bytes and decoded units: what a test at every
// byte gives, at every length and offset around the sixteen-byte steps and
// past the point where the byte counters are summed.
#include "text/unit_counts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pagelore {
namespace {

TEST(UnitCounts, CountsAreThoseOfEveryByte) {
  std::mt19937 rng(27);
  std::uniform_int_distribution<int> byte(0, 255), coin(0, 3);
  // Long runs of spaces (a counter of each lane would wrap at 256) and mixed text.
  const size_t lengths[] = {0, 1, 15, 16, 17, 31, 33, 255, 4079, 4080, 4081, 4096, 8200, 20000};
  for (size_t length : lengths)
    for (int kind = 0; kind < 3; ++kind) {
      std::vector<unsigned char> bytes(length + 3);
      for (unsigned char& b : bytes)
        b = kind == 0 ? 32 : kind == 1 ? static_cast<unsigned char>(byte(rng)) : (coin(rng) == 0 ? 32 : 'a');
      for (size_t offset = 0; offset < 3; ++offset) {
        size_t expected = 0;
        for (size_t i = 0; i < length; ++i) expected += bytes[offset + i] == 32;
        EXPECT_EQ(CountSpaces(bytes.data() + offset, length), expected) << length << ' ' << kind << ' ' << offset;
      }
    }
}

TEST(UnitCounts, AUnitIsFoundAtEveryPlace) {
  for (size_t length : {0, 1, 7, 8, 9, 16, 23, 64, 65}) {
    std::u16string units(length, u'a');
    EXPECT_FALSE(ContainsUnit(units.data(), length, 0xFFFF)) << length;
    for (size_t at = 0; at < length; ++at) {
      // The unit itself, and its neighbours that are not it.
      for (char16_t other : {char16_t(0xFFFE), char16_t(0x7FFF), char16_t(0xFF)}) {
        units[at] = other;
        EXPECT_FALSE(ContainsUnit(units.data(), length, 0xFFFF)) << length << ' ' << at;
      }
      units[at] = 0xFFFF;
      EXPECT_TRUE(ContainsUnit(units.data(), length, 0xFFFF)) << length << ' ' << at;
      // Only the first `at` units: the unit just past them does not count.
      EXPECT_FALSE(ContainsUnit(units.data(), at, 0xFFFF)) << length << ' ' << at;
      units[at] = u'a';
    }
  }
}

}  // namespace
}  // namespace pagelore
