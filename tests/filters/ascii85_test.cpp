#include "filters/ascii85.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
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
      {"87cURD]i,\"Ebo80~>garbage", "Hello World!"},  // text after the last marker
      {"87cURD]i,\"Ebo8~>", "Hello World"},           // a final group of n gives n - 1 bytes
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

// Character by character: the digits '!' to 'u' and '~', 'z' for five '!'
// wherever it falls, everything else dropped; a final group of n digits gives
// n - 1 bytes; nothing past MaxSize. Data holds no end marker.
std::string ReferenceDecode(const std::string& Data, size_t MaxSize) {
  std::string out;
  uint64_t value = 0;
  int count = 0;
  auto emit = [&](uint64_t v, size_t k) {
    for (size_t b = 0; b < k && out.size() < MaxSize; ++b) out += static_cast<char>(v >> (24 - 8 * b));
    return out.size() < MaxSize;
  };
  auto push = [&](int digit) {
    value = value * 85 + static_cast<uint64_t>(digit);
    if (++count < 5) return true;
    const uint64_t v = value > 0xFFFFFFFFu ? 0 : value;
    value = 0;
    count = 0;
    return emit(v, 4);
  };
  bool room = MaxSize > 0;
  for (size_t i = 0; i < Data.size() && room; ++i) {
    const unsigned char c = static_cast<unsigned char>(Data[i]);
    if ((c >= '!' && c <= 'u') || c == '~')
      room = push(c - '!');
    else if (c == 'z')
      for (int k = 0; k < 5 && room; ++k) room = push(0);
  }
  if (room && count >= 2) {
    const int kept = count;
    for (; count < 5; ++count) value = value * 85 + ('u' - '!');
    emit(value >= 0xFFFFFFFFu ? 0 : value, static_cast<size_t>(kept - 1));
  }
  return out;
}

TEST(ASCII85, WholeGroupsDecodeAsCharacterByCharacter) {
  // Long runs of plain groups broken by line breaks, 'z', stray '~' and
  // values past 2^32 - 1, under output limits that fall anywhere.
  std::mt19937 rng(85);
  std::uniform_int_distribution<int> digit('!', 'u'), kind(0, 99), length(0, 400);
  for (int round = 0; round < 3000; ++round) {
    std::string data;
    for (int n = length(rng); n > 0; --n) {
      const int k = kind(rng);
      data += k < 3 ? '\n' : k < 5 ? ' ' : k < 7 ? 'z' : k < 8 ? '~' : k < 10 ? 'u' : static_cast<char>(digit(rng));
    }
    const size_t limits[] = {kMaxDecodedStreamSize, 1, 4, 7, data.size() / 3, data.size() / 2 + 1};
    for (size_t limit : limits)
      ASSERT_EQ(DecodeASCII85(data + "~>", limit), ReferenceDecode(data, limit)) << data << " limit " << limit;
  }
}

}  // namespace
}  // namespace pagelore
