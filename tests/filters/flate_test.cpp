#include "filters/flate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace pagelore {
namespace {

std::string SampleText(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i)
    s += "BT /F1 12 Tf 72 " + std::to_string(700 - i % 600) + " Td (line " + std::to_string(i) + ") Tj ET\n";
  s.resize(n);
  return s;
}

TEST(Inflate, RoundTripsSmallAndLargeStreams) {
  for (size_t n : {size_t(1), size_t(100), size_t(8192), size_t(8193), size_t(3'000'000)}) {
    std::string text = SampleText(n);
    EXPECT_TRUE(Inflate(Deflate(text)) == text) << n;
  }
  // A very high ratio grows the buffer many times over its first guess.
  std::string zeros(20'000'000, '\0');
  EXPECT_TRUE(Inflate(Deflate(zeros)) == zeros);
}

TEST(Inflate, DamagedDataKeepsWhatPrecedesTheDamage) {
  std::string text = SampleText(200'000);
  std::string z = Deflate(text);
  std::string cut = Inflate(z.substr(0, z.size() / 2));
  ASSERT_GT(cut.size(), 1000u);
  ASSERT_LT(cut.size(), text.size());
  EXPECT_TRUE(cut == text.substr(0, cut.size()));

  // A wrong checksum only shows after the last byte: all data is kept.
  std::string badSum = z;
  badSum.back() ^= 0x55;
  EXPECT_TRUE(Inflate(badSum) == text);

  // Garbage in the middle: what was decoded before it survives (zlib may
  // emit a few wrong bytes before it notices).
  std::string garbled = z;
  for (size_t i = z.size() / 2; i < z.size() / 2 + 64; ++i) garbled[i] = '\xFF';
  std::string part = Inflate(garbled);
  size_t same = 0;
  while (same < part.size() && same < text.size() && part[same] == text[same]) ++same;
  EXPECT_GT(same, text.size() / 4);
  EXPECT_LT(part.size(), text.size());
}

TEST(Inflate, UnusableStreamsGiveNothing) {
  EXPECT_EQ(Inflate(""), "");
  EXPECT_EQ(Inflate("not a zlib stream at all"), "");
  // Raw deflate data without the zlib header fails at once.
  std::string z = Deflate("hello hello hello");
  EXPECT_EQ(Inflate(z.substr(2)), "");
  // A stream that asks for a preset dictionary.
  z_stream s{};
  ASSERT_EQ(deflateInit(&s, Z_DEFAULT_COMPRESSION), Z_OK);
  const char dict[] = "hello";
  deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(dict), 5);
  std::string in = "hello hello hello", out(256, '\0');
  s.next_in = reinterpret_cast<Bytef*>(in.data());
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  EXPECT_EQ(Inflate(out), "");
}

TEST(Inflate, StopsAtTheSizeLimit) {
  std::string zeros(5'000'000, 'a');
  std::string z = Deflate(zeros);
  for (size_t limit : {size_t(1), size_t(8191), size_t(8192), size_t(100'000), size_t(4'999'999)})
    EXPECT_TRUE(Inflate(z, limit) == zeros.substr(0, limit)) << limit;
  EXPECT_EQ(Inflate(z, 0), "");
  EXPECT_TRUE(Inflate(z, 5'000'000) == zeros);
}

TEST(Inflate, AppendsAcrossTheKeptBufferEdge) {
  // Outputs on both sides of the 64 KiB and 1 MiB edges of the buffer each
  // thread keeps, appended onto earlier text, whole and cut short; after a
  // bigger stream, a smaller one must not pick up its leftover bytes.
  const size_t sizes[] = {size_t(10),      size_t(65535),   size_t(65536),     size_t(65537), size_t(1048575),
                          size_t(1048576), size_t(1048577), size_t(2'500'000), size_t(77)};
  for (size_t n : sizes) {
    const std::string text = SampleText(n);
    const std::string z = Deflate(text);
    for (size_t limit : {n, n - 1, n / 2 + 1, size_t(65536), size_t(1048576)}) {
      std::string out = "head ";
      InflateInto(z, out, limit);
      EXPECT_TRUE(out.starts_with("head ") && out.substr(5) == text.substr(0, std::min(n, limit))) << n << " " << limit;
    }
    std::string cut = "x";
    InflateInto(z.substr(0, z.size() / 2), cut);
    ASSERT_GT(cut.size(), 1u) << n;
    EXPECT_TRUE(cut.starts_with("x") && text.starts_with(cut.substr(1))) << n;
  }
  std::string kept = "kept";
  InflateInto("not a zlib stream", kept);
  EXPECT_EQ(kept, "kept");
}

}  // namespace
}  // namespace pagelore
